#pragma once
// Stats whose value is a collection kept as JSON text: a list stored as {"_list": [...]} and a
// dictionary stored as {"_keys": [...], "_values": [...]}. Every change of the collection
// marks the stat dirty and rewrites its text.

#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/events/Event.h"
#include "sdk/stats/Stats.h"

namespace Plugins::Utility {

template <class T>
class ObservableList {
public:
    Engine::Event<> Changed;

    void Add(T item) {
        _list.push_back(std::move(item));
        Changed.Raise();
    }
    bool Remove(const T& item) {
        auto it = std::find(_list.begin(), _list.end(), item);
        if (it == _list.end()) return false;
        _list.erase(it);
        Changed.Raise();
        return true;
    }
    void RemoveAt(size_t index) {
        _list.erase(_list.begin() + static_cast<std::ptrdiff_t>(index));
        Changed.Raise();
    }
    void Clear() {
        _list.clear();
        Changed.Raise();
    }
    void Set(size_t index, T item) {
        _list.at(index) = std::move(item);
        Changed.Raise();
    }
    [[nodiscard]] const T& operator[](size_t index) const { return _list.at(index); }
    [[nodiscard]] size_t Count() const { return _list.size(); }
    [[nodiscard]] const std::vector<T>& Items() const { return _list; }

    [[nodiscard]] std::string ToJson() const { return nlohmann::ordered_json{{"_list", _list}}.dump(); }
    // Quietly replaces the items from stored text (no Changed); false when the text is not a list record.
    bool FromJson(const std::string& text) {
        auto doc = nlohmann::json::parse(text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object() || !doc.contains("_list") || !doc["_list"].is_array()) return false;
        try {
            _list = doc["_list"].get<std::vector<T>>();
        } catch (const nlohmann::json::exception&) {
            return false;
        }
        return true;
    }

private:
    std::vector<T> _list;
};

template <class K, class V>
class ObservableDict {
public:
    Engine::Event<> Changed;

    void Set(const K& key, V value) {
        _dict[key] = std::move(value);
        Changed.Raise();
    }
    bool Remove(const K& key) {
        if (_dict.erase(key) == 0) return false;
        Changed.Raise();
        return true;
    }
    void Clear() {
        _dict.clear();
        Changed.Raise();
    }
    [[nodiscard]] bool ContainsKey(const K& key) const { return _dict.contains(key); }
    [[nodiscard]] const V& At(const K& key) const { return _dict.at(key); }
    [[nodiscard]] size_t Count() const { return _dict.size(); }

    [[nodiscard]] std::string ToJson() const {
        std::vector<K> keys;
        std::vector<V> values;
        for (const auto& [k, v] : _dict) {
            keys.push_back(k);
            values.push_back(v);
        }
        return nlohmann::ordered_json{{"_keys", keys}, {"_values", values}}.dump();
    }
    bool FromJson(const std::string& text) {
        auto doc = nlohmann::json::parse(text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) return false;
        try {
            auto keys = doc.at("_keys").get<std::vector<K>>();
            auto values = doc.at("_values").get<std::vector<V>>();
            if (keys.size() != values.size()) return false;
            _dict.clear();
            for (size_t i = 0; i < keys.size(); ++i) _dict[keys[i]] = values[i];
        } catch (const nlohmann::json::exception&) {
            return false;
        }
        return true;
    }

private:
    std::unordered_map<K, V> _dict;
};

}  // namespace Plugins::Utility

namespace Solvane::Plugins::SolStats::Models {

template <class T1>
class ListStat final : public StringStat {
public:
    using ListType = ::Plugins::Utility::ObservableList<T1>;

    // A bare JSON array is first wrapped as {"_list" : [...]}.
    explicit ListStat(std::string current) : StringStat({}) {
        if (!current.empty() && current.find("_list") == std::string::npos) current = "{\"_list\" : " + current + "}";
        if (!current.empty() && !_list.FromJson(current))
            Engine::Log::Error("List stat text cannot be read as a list, starting empty: " + current);
        Current = _list.ToJson();
        _list.Changed.Subscribe([this] {
            Current = _list.ToJson();
            SetIsDirty(true);
        });
    }
    ListStat(const ListStat&) = delete;

    [[nodiscard]] ListType& List() { return _list; }
    std::type_index GetStatType() const override { return typeid(ListType); }
    std::string TypeName() const override { return "ObservableList"; }
    bool IsStructured() const override { return true; }
    void Reconstruct(const std::string& value) override {
        if (_list.FromJson(value)) Current = _list.ToJson();
    }

private:
    ListType _list;
};

template <class K, class V>
class DictStat final : public StringStat {
public:
    using DictType = ::Plugins::Utility::ObservableDict<K, V>;

    explicit DictStat(std::string current) : StringStat({}) {
        if (!current.empty() && !_dict.FromJson(current))
            Engine::Log::Error("Dictionary stat text cannot be read, starting empty: " + current);
        Current = _dict.ToJson();
        _dict.Changed.Subscribe([this] {
            Current = _dict.ToJson();
            SetIsDirty(true);
        });
    }
    DictStat(const DictStat&) = delete;

    [[nodiscard]] DictType& Dict() { return _dict; }
    std::type_index GetStatType() const override { return typeid(DictType); }
    std::string TypeName() const override { return "ObservableDict"; }
    bool IsStructured() const override { return true; }
    void Reconstruct(const std::string& value) override {
        if (_dict.FromJson(value)) Current = _dict.ToJson();
    }

private:
    DictType _dict;
};

}  // namespace Solvane::Plugins::SolStats::Models
