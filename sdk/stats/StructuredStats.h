#pragma once
// Stats whose value lives in JSON text: a list stored as {"_list": [...]}, a dictionary stored
// as {"_keys": [...], "_values": [...]}, and an observable model stored as the engine's JSON
// record of it. Every change of the collection or model marks the stat dirty and rewrites its
// text. Read them through Get with their value type: the live collection
// (`Get<ObservableList<int>>`, `Get<ObservableDict<K, V>>`) or the live model
// (`Get<IObservableModel>`, a shared pointer).

#include <algorithm>
#include <concepts>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/events/Event.h"
#include "engine/serialize/JsonRecord.h"
#include "sdk/stats/Stats.h"

namespace Plugins::Utility {

// A model that tells when one of its properties changed (its setters raise PropertyChanged).
// A copy takes the values but not the subscribers, which stay with the object they watch; so
// reading JSON into a model in place keeps its watchers.
class IObservableModel {
public:
    Engine::Event<> PropertyChanged;

    IObservableModel() = default;
    IObservableModel(const IObservableModel&) {}
    IObservableModel& operator=(const IObservableModel&) { return *this; }
    virtual ~IObservableModel() = default;
};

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
    // Replaces every item at once (one Changed).
    void Assign(std::vector<T> items) {
        _list = std::move(items);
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
    // Replaces every entry at once (one Changed).
    void Assign(std::unordered_map<K, V> entries) {
        _dict = std::move(entries);
        Changed.Raise();
    }
    [[nodiscard]] bool ContainsKey(const K& key) const { return _dict.contains(key); }
    [[nodiscard]] const std::unordered_map<K, V>& Items() const { return _dict; }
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
        _listChanged = _list.Changed.Subscribe([this] {
            Current = _list.ToJson();
            SetIsDirty(true);
        });
    }
    ListStat(const ListStat&) = delete;

    [[nodiscard]] ListType& List() { return _list; }
    // What Get<ObservableList<T1>> hands out: the live list.
    [[nodiscard]] ListType& Value() { return _list; }
    // Set<ObservableList<T1>>: takes the items of `list`; false when they are the ones held.
    bool Assign(const ListType& list) {
        if (&list == &_list || list.Items() == _list.Items()) return false;
        _list.Assign(list.Items());  // Changed marks the stat dirty and rewrites Current
        return true;
    }
    std::type_index GetStatType() const override { return typeid(ListType); }
    std::string TypeName() const override { return "ObservableList"; }
    bool IsStructured() const override { return true; }
    void Reconstruct(const std::string& value) override {
        if (_list.FromJson(value)) Current = _list.ToJson();
    }

private:
    ListType _list;
    Engine::Subscription _listChanged;  // after _list: dropped before it
};

template <class K, class V>
class DictStat final : public StringStat {
public:
    using DictType = ::Plugins::Utility::ObservableDict<K, V>;

    explicit DictStat(std::string current) : StringStat({}) {
        if (!current.empty() && !_dict.FromJson(current))
            Engine::Log::Error("Dictionary stat text cannot be read, starting empty: " + current);
        Current = _dict.ToJson();
        _dictChanged = _dict.Changed.Subscribe([this] {
            Current = _dict.ToJson();
            SetIsDirty(true);
        });
    }
    DictStat(const DictStat&) = delete;

    [[nodiscard]] DictType& Dict() { return _dict; }
    // What Get<ObservableDict<K, V>> hands out: the live dictionary.
    [[nodiscard]] DictType& Value() { return _dict; }
    // Set<ObservableDict<K, V>>: takes the entries of `dict`; false when they are the ones held.
    bool Assign(const DictType& dict) {
        if (&dict == &_dict || dict.Items() == _dict.Items()) return false;
        _dict.Assign(dict.Items());
        return true;
    }
    std::type_index GetStatType() const override { return typeid(DictType); }
    std::string TypeName() const override { return "ObservableDict"; }
    bool IsStructured() const override { return true; }
    void Reconstruct(const std::string& value) override {
        if (_dict.FromJson(value)) Current = _dict.ToJson();
    }

private:
    DictType _dict;
    Engine::Subscription _dictChanged;  // after _dict: dropped before it
};

// The part of every object stat that does not depend on the model's type: what the store and
// Get<IObservableModel> / Set<IObservableModel> work with.
class ObjectStatBase : public StringStat {
public:
    using ModelPointer = std::shared_ptr<::Plugins::Utility::IObservableModel>;

    std::type_index GetStatType() const override { return typeid(::Plugins::Utility::IObservableModel); }
    std::string TypeName() const override { return "IObservableModel"; }
    bool IsStructured() const override { return true; }

    // What Get<IObservableModel> hands out: the live model.
    [[nodiscard]] virtual ModelPointer Value() const = 0;
    // Set<IObservableModel>: keeps a different object (see ObjectStat::SetObject).
    virtual bool Assign(const ModelPointer& model) = 0;
    // Rebuilds the model from JSON text (see ObjectStat::ParseString).
    virtual bool ParseString(const std::string& text) = 0;
    // Text set on the stat is parsed, so model and text never part.
    bool SetValue(const std::string& text) final { return ParseString(text); }

protected:
    ObjectStatBase() : StringStat({}) {}
};

// A stat holding one observable model `T1`, declared with ENGINE_JSON_RECORD; `Current` is
// always the JSON of the model, rewritten whenever the model raises PropertyChanged.
template <class T1>
requires std::derived_from<T1, ::Plugins::Utility::IObservableModel>
class ObjectStat final : public ObjectStatBase {
public:
    // A default model.
    ObjectStat() : ObjectStat(std::make_shared<T1>()) {}
    explicit ObjectStat(std::shared_ptr<T1> model) {
        if (!model) throw std::invalid_argument("ObjectStat needs a model; pass an object, not none");
        Watch(std::move(model));
        Current = Engine::ToJson(*_objectModel);
    }
    // A model read from stored text; empty or unreadable text (logged) gives the default model.
    explicit ObjectStat(const std::string& current) : ObjectStat(std::make_shared<T1>()) {
        if (!current.empty()) Reconstruct(current);
    }
    ObjectStat(const ObjectStat&) = delete;
    ObjectStat& operator=(const ObjectStat&) = delete;
    // The model may outlive the stat: it must not call back into it.
    ~ObjectStat() override { Unwatch(); }

    [[nodiscard]] const std::shared_ptr<T1>& ObjectModel() const { return _objectModel; }
    ModelPointer Value() const override { return _objectModel; }

    // Keeps `model` instead of the object held, stores its JSON and marks the stat dirty; false
    // for the object already held. A model of another type is an invalid cast.
    bool Assign(const ModelPointer& model) override {
        if (!model) throw std::invalid_argument("An object stat needs a model; pass an object, not none");
        std::shared_ptr<T1> typed = std::dynamic_pointer_cast<T1>(model);
        if (!typed)
            throw StatTypeError("Invalid cast: the object stat's model is not of the type it was declared with");
        return SetObject(std::move(typed));
    }
    bool SetObject(std::shared_ptr<T1> model) {
        if (!model) throw std::invalid_argument("An object stat needs a model; pass an object, not none");
        if (model == _objectModel) return false;
        Unwatch();
        Watch(std::move(model));
        Current = Engine::ToJson(*_objectModel);
        SetIsDirty(true);
        return true;
    }
    // Reads `text` into the model in place (holders of the model see the new values) and keeps
    // the model's JSON as Current; marks the stat dirty when that changed it. Text that cannot
    // be read is logged and changes nothing (false).
    bool ParseString(const std::string& text) override {
        if (text == Current) return false;
        if (!Engine::FromJson(text, *_objectModel)) return false;
        std::string json = Engine::ToJson(*_objectModel);
        if (json == Current) return false;
        Current = std::move(json);
        SetIsDirty(true);
        return true;
    }
    // The stored value on load: the same reading, without marking the stat dirty.
    void Reconstruct(const std::string& value) override {
        if (Engine::FromJson(value, *_objectModel)) Current = Engine::ToJson(*_objectModel);
    }

private:
    void Watch(std::shared_ptr<T1> model) {
        _objectModel = std::move(model);
        _watch = _objectModel->PropertyChanged.Subscribe([this] {
            Current = Engine::ToJson(*_objectModel);
            SetIsDirty(true);
        });
    }
    void Unwatch() { _watch.Reset(); }

    std::shared_ptr<T1> _objectModel;
    Engine::Subscription _watch;
};

template <class T1>
struct StatFor<::Plugins::Utility::ObservableList<T1>> {
    using Type = ListStat<T1>;
};
template <class K, class V>
struct StatFor<::Plugins::Utility::ObservableDict<K, V>> {
    using Type = DictStat<K, V>;
};
// Objects are read and written as shared models, whatever their declared type.
template <>
struct StatFor<::Plugins::Utility::IObservableModel> {
    using Type = ObjectStatBase;
    using Argument = ObjectStatBase::ModelPointer;
};

}  // namespace Solvane::Plugins::SolStats::Models
