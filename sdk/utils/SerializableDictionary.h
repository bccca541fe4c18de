#pragma once
// A key/value map that the engine's record JSON can store.
//
// The engine's serializer writes arrays but not hash maps, so the dictionary keeps a live hash
// map for run time and mirrors it into two parallel arrays, m_keys and m_values, whenever the
// engine serializes it (OnBeforeSerialize), rebuilding the map from them whenever the engine
// has read it (OnAfterDeserialize). Stored form, fixed because saved progress uses it:
//
//     {"m_keys":["a","b"],"m_values":[1,2]}
//
// The wrapped form SerializableDictionary<TKey, TValue, TValueStorage> stores each value inside
// a one-field record: {"m_keys":["a"],"m_values":[{"data":1}]}.
//
// Map operations behave like the platform map's: Add of an existing key throws
// std::invalid_argument, reading a missing key throws std::out_of_range. The live map is the
// only source of truth at run time; the arrays carry no meaning outside (de)serialization and
// their order carries none on reload.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/serialize/JsonRecordFields.h"

namespace CobaltUtils {

// Common base of the dictionary family.
class SerializableDictionaryBase {
public:
    // Base of the value wrappers of the wrapped form.
    struct Storage {};

    // The live map type.
    template <class TKey, class TValue>
    using Dictionary = std::unordered_map<TKey, TValue>;

protected:
    SerializableDictionaryBase() = default;
    ~SerializableDictionaryBase() = default;
    SerializableDictionaryBase(const SerializableDictionaryBase&) = default;
    SerializableDictionaryBase& operator=(const SerializableDictionaryBase&) = default;
    SerializableDictionaryBase(SerializableDictionaryBase&&) = default;
    SerializableDictionaryBase& operator=(SerializableDictionaryBase&&) = default;
};

// A value wrapped in a one-field record, for the wrapped form.
template <class T>
struct SerializableDictionaryStorage : SerializableDictionaryBase::Storage {
    T data{};
    ENGINE_JSON_RECORD(SerializableDictionaryStorage, data)
};

// TValueStorage is TValue (values stored directly, the form everything in the game uses) or a
// default-constructible subclass of SerializableDictionaryStorage<TValue> (values wrapped).
template <class TKey, class TValue, class TValueStorage = TValue>
class SerializableDictionary : public SerializableDictionaryBase {
    static constexpr bool Wrapped = !std::is_same_v<TValueStorage, TValue>;
    static_assert(!Wrapped || (std::is_base_of_v<SerializableDictionaryStorage<TValue>, TValueStorage> &&
                               std::is_default_constructible_v<TValueStorage>),
                  "TValueStorage must be TValue or a default-constructible SerializableDictionaryStorage<TValue>");

public:
    using Map = Dictionary<TKey, TValue>;
    using KeyValuePair = std::pair<TKey, TValue>;
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;

    SerializableDictionary() = default;

    // ---- map operations, forwarded to the live map

    [[nodiscard]] std::vector<TKey> Keys() const {
        std::vector<TKey> keys;
        keys.reserve(m_dict.size());
        for (const auto& entry : m_dict) keys.push_back(entry.first);
        return keys;
    }

    [[nodiscard]] std::vector<TValue> Values() const {
        std::vector<TValue> values;
        values.reserve(m_dict.size());
        for (const auto& entry : m_dict) values.push_back(entry.second);
        return values;
    }

    [[nodiscard]] std::size_t Count() const noexcept { return m_dict.size(); }
    [[nodiscard]] bool IsReadOnly() const noexcept { return false; }

    // Indexer read: throws std::out_of_range when the key is missing.
    [[nodiscard]] const TValue& operator[](const TKey& key) const { return Get(key); }
    [[nodiscard]] const TValue& Get(const TKey& key) const {
        const auto it = m_dict.find(key);
        if (it == m_dict.end()) throw std::out_of_range("The given key was not present in the dictionary.");
        return it->second;
    }
    [[nodiscard]] TValue& Get(const TKey& key) {
        const auto it = m_dict.find(key);
        if (it == m_dict.end()) throw std::out_of_range("The given key was not present in the dictionary.");
        return it->second;
    }
    // Indexer write: inserts or replaces.
    void Set(const TKey& key, TValue value) { m_dict.insert_or_assign(key, std::move(value)); }

    // Throws std::invalid_argument when the key exists.
    void Add(const TKey& key, TValue value) {
        if (!m_dict.try_emplace(key, std::move(value)).second)
            throw std::invalid_argument("An item with the same key has already been added.");
    }
    void Add(const KeyValuePair& item) { Add(item.first, item.second); }

    [[nodiscard]] bool ContainsKey(const TKey& key) const { return m_dict.find(key) != m_dict.end(); }
    bool Remove(const TKey& key) { return m_dict.erase(key) != 0; }

    // On a miss, value is set to a default TValue and false returned.
    bool TryGetValue(const TKey& key, TValue& value) const {
        const auto it = m_dict.find(key);
        if (it == m_dict.end()) {
            value = TValue{};
            return false;
        }
        value = it->second;
        return true;
    }

    void Clear() noexcept { m_dict.clear(); }

    // True when the key is present with an equal value.
    [[nodiscard]] bool Contains(const KeyValuePair& item) const {
        const auto it = m_dict.find(item.first);
        return it != m_dict.end() && it->second == item.second;
    }
    // Removes the entry only when the key is present with an equal value.
    bool Remove(const KeyValuePair& item) {
        const auto it = m_dict.find(item.first);
        if (it == m_dict.end() || !(it->second == item.second)) return false;
        m_dict.erase(it);
        return true;
    }

    // Copies the entries into array from arrayIndex on; throws std::out_of_range for an index past
    // the end and std::invalid_argument when the entries do not fit.
    void CopyTo(std::vector<KeyValuePair>& array, std::size_t arrayIndex) const {
        if (arrayIndex > array.size()) throw std::out_of_range("Index was out of range.");
        if (array.size() - arrayIndex < m_dict.size())
            throw std::invalid_argument(
                "Destination array is not long enough to copy all the items in the collection.");
        for (const auto& entry : m_dict) array[arrayIndex++] = KeyValuePair(entry.first, entry.second);
    }

    [[nodiscard]] iterator begin() noexcept { return m_dict.begin(); }
    [[nodiscard]] iterator end() noexcept { return m_dict.end(); }
    [[nodiscard]] const_iterator begin() const noexcept { return m_dict.begin(); }
    [[nodiscard]] const_iterator end() const noexcept { return m_dict.end(); }

    // ---- engine serialization callbacks

    // Mirrors the live map into the two arrays, in the map's enumeration order.
    void OnBeforeSerialize() {
        const std::size_t n = m_dict.size();
        m_keys.emplace(n);
        m_values.emplace(n);
        std::size_t i = 0;
        for (const auto& entry : m_dict) {
            (*m_keys)[i] = entry.first;
            SetValue(*m_values, i, entry.second);
            ++i;
        }
    }

    // Rebuilds the live map from the arrays, then drops them. Missing arrays or arrays of
    // different lengths leave the map and the arrays as they are.
    void OnAfterDeserialize() {
        if (!m_keys || !m_values || m_keys->size() != m_values->size()) return;
        m_dict.clear();
        for (std::size_t i = 0; i < m_keys->size(); ++i)
            m_dict.insert_or_assign(std::move((*m_keys)[i]),
                                    TakeValue(*m_values, i));  // a repeated key keeps its last value
        m_keys.reset();
        m_values.reset();
    }

    // The serialized arrays, for inspection: none unless set by serialization or reading.
    [[nodiscard]] const std::optional<std::vector<TKey>>& SerializedKeys() const noexcept { return m_keys; }
    [[nodiscard]] const std::optional<std::vector<TValueStorage>>& SerializedValues() const noexcept {
        return m_values;
    }

protected:
    static TValue GetValue(const std::vector<TValueStorage>& storage, std::size_t i) {
        if constexpr (Wrapped)
            return storage[i].data;
        else
            return storage[i];
    }

    static void SetValue(std::vector<TValueStorage>& storage, std::size_t i, const TValue& value) {
        if constexpr (Wrapped) {
            storage[i] = TValueStorage{};
            storage[i].data = value;
        } else {
            storage[i] = value;
        }
    }

private:
    // GetValue for the last use of the arrays: they are dropped right after, so values move.
    static TValue TakeValue(std::vector<TValueStorage>& storage, std::size_t i) {
        if constexpr (Wrapped)
            return std::move(storage[i].data);
        else
            return std::move(storage[i]);
    }

    Map m_dict;  // the live map; never serialized
    std::optional<std::vector<TKey>> m_keys;
    std::optional<std::vector<TValueStorage>> m_values;

public:
    ENGINE_JSON_RECORD(SerializableDictionary, m_keys, m_values)
};

}  // namespace CobaltUtils
