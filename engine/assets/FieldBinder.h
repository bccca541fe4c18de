#pragma once
// Field binding: a class declares the fields its JSON description may have beside the class,
// in a static member of its own, so that its members can stay private:
//
//   void Rigidbody::Bind(FieldBinder<Rigidbody>& b) {
//       b.Type("Rigidbody");
//       b.Field("mass", &Rigidbody::SetMass).Above(0).Hint("kilograms");
//       b.Field("isKinematic", &Rigidbody::SetIsKinematic);
//   }
//
// A field is a data member, a setter, or a function given the value read (`Field<V>(name, f)`
// with f(T&, V), or f(T&, V, const FieldInput&) to report problems of its own). Its type is the
// member's or the setter's, read by FieldCodec<V> (FieldReader.h). An absent field leaves the
// object as it is (members keep their initial values), unless it is Required or has a Default.
// Fields are applied in the order they are declared, whatever their order in the file; any
// other field in the file is a problem.
//
// References to other objects of a template: a field of type Ref<GameObject>, Ref<C>, C* or
// std::vector<Ref<C>> (C a component type) is a path, or a list of paths, from the component's
// object ("" or "." is the object itself; with FromRoot, from the template's root). They are
// resolved once the whole template exists, before any creation hook runs; a path that names no
// object, or an object without a C, is a problem.
//
// ComponentRegistry::Register<T>() runs T::Bind once and keeps the binder; a template then
// creates a T by the type name and reads its fields through it.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/assets/FieldReader.h"
#include "engine/assets/TemplateContext.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace Engine {

// The template type name a type was registered under, "" when it was not.
std::string RegisteredTypeName(std::type_index type);

namespace Binding {

// Is V a reference to another object of the template?
template <class V>
struct Reference {
    static constexpr bool Is = false;
};
template <class C>
struct Reference<Ref<C>> {
    static constexpr bool Is = true;
    static constexpr bool List = false;
    using Target = C;
};
template <class C>
requires(std::is_same_v<C, GameObject> || std::is_base_of_v<Component, C>) struct Reference<C*> {
    static constexpr bool Is = true;
    static constexpr bool List = false;
    using Target = C;
};
template <class C>
struct Reference<std::vector<Ref<C>>> {
    static constexpr bool Is = true;
    static constexpr bool List = true;
    using Target = C;
};

std::string DescribeReference(const FieldOptions& options, bool list);
// The object `path` names from `from` ("" or "." is `from`); none, reported as `field`, when
// there is no such object.
GameObject* FindReferenced(const FieldReader& at, const std::string& field, const std::string& path, GameObject& from);
void ReportMissingComponent(const FieldReader& at, const std::string& field, const std::string& path,
                            std::type_index type);

template <class C>
C* Resolve(const FieldReader& at, const std::string& field, const std::string& path, GameObject& from) {
    GameObject* object = FindReferenced(at, field, path, from);
    if constexpr (std::is_same_v<C, GameObject>) {
        return object;
    } else {
        C* component = object ? object->GetComponent<C>() : nullptr;
        if (object && !component) ReportMissingComponent(at, field, path, typeid(C));
        return component;
    }
}

// Reads the path(s) of a reference field now and resolves them once the template exists,
// then gives the result to `apply` (not called when a path cannot be resolved).
template <class V, class T, class Apply>
bool ReadReference(T& target, const FieldInput& in, const Apply& apply) {
    using R = Reference<V>;
    const FieldOptions& options = in.Options();
    std::vector<std::string> paths;
    if constexpr (R::List) {
        if (!in.Value().is_array() || (options.IsNonEmpty() && in.Value().empty()))
            return in.Expected(DescribeReference(options, true));
        const FieldOptions entries = options.ForEntries();
        bool ok = true;
        for (size_t i = 0; i < in.Value().size(); ++i) {
            if (in.Value()[i].is_string())
                paths.push_back(in.Value()[i].template get<std::string>());
            else
                ok = in.Entry(i, entries).Expected(DescribeReference(entries, false));
        }
        if (!ok) return false;
    } else {
        if (!in.Value().is_string()) return in.Expected(DescribeReference(options, false));
        paths.push_back(in.Value().template get<std::string>());
    }
    TemplateContext* context = in.Template();
    GameObject* from = options.IsFromRoot() && context ? &context->Root() : in.Self();
    if (!context || !from) return in.Problem("refers to another object, which only an object template can resolve");
    context->Defer([&target, apply, paths, at = in.At(), name = in.Name(), value = in.Value(), options, context, from] {
        V resolved{};
        bool ok = true;
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::string field = R::List ? name + "[" + std::to_string(i) + "]" : name;
            auto* found = Resolve<typename R::Target>(at, field, paths[i], *from);
            if (!found)
                ok = false;
            else if constexpr (R::List)
                resolved.emplace_back(found);
            else
                resolved = V(found);
        }
        if (ok) apply(target, std::move(resolved), FieldInput(at, name, value, options, nullptr, context, from));
    });
    return true;
}

}  // namespace Binding

template <class T>
class FieldBinder {
public:
    // The template type name of a component type ("Rigidbody").
    void Type(std::string name) { _type = std::move(name); }
    [[nodiscard]] const std::string& TypeName() const { return _type; }

    // A data member (of T or of a base of T).
    template <class V, class Owner>
    requires std::is_base_of_v<Owner, T> FieldOptions& Field(std::string name, V Owner::*member) {
        return Add<V>(std::move(name), [member](T& target, V&& value, const FieldInput&) {
            static_cast<Owner&>(target).*member = std::move(value);
        });
    }
    // A setter taking the value.
    template <class P, class Owner, class R>
    requires std::is_base_of_v<Owner, T> FieldOptions& Field(std::string name, R (Owner::*setter)(P)) {
        using V = std::remove_cvref_t<P>;
        return Add<V>(std::move(name), [setter](T& target, V&& value, const FieldInput&) {
            (static_cast<Owner&>(target).*setter)(std::move(value));
        });
    }
    // A function given the value read as V: f(T&, V) or f(T&, V, const FieldInput&).
    template <class V, class F>
    requires(!std::is_member_pointer_v<F>) FieldOptions& Field(std::string name, F apply) {
        if constexpr (std::is_invocable_v<const F&, T&, V&&, const FieldInput&>) {
            return Add<V>(std::move(name),
                          [apply](T& target, V&& value, const FieldInput& in) { apply(target, std::move(value), in); });
        } else {
            static_assert(std::is_invocable_v<const F&, T&, V&&>,
                          "a field function takes (T&, V) or (T&, V, const FieldInput&)");
            return Add<V>(std::move(name),
                          [apply](T& target, V&& value, const FieldInput&) { apply(target, std::move(value)); });
        }
    }

    // The fields a base class declares (its bind function reaches its private members).
    template <class Base>
    requires(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>) void Inherit(void (*bind)(FieldBinder<Base>&)) {
        FieldBinder<Base> base;
        bind(base);
        for (const auto& field : base._fields) {
            auto entry = std::make_unique<Entry>(Entry{field->Name, field->Options, field->Describe, {}});
            entry->Read = [read = field->Read](T& target, const FieldInput& in) { return read(target, in); };
            _fields.push_back(std::move(entry));
        }
        for (const auto& embed : base._embeds)
            _embeds.push_back([embed](T& target, const nlohmann::json& object, const FieldReader& at,
                                      TemplateContext* context,
                                      GameObject* self) { embed(target, object, at, context, self); });
        for (const auto& check : base._checks)
            _checks.push_back([check](T& target, const FieldReader& at) { check(target, at); });
        _names.insert(_names.end(), base._names.begin(), base._names.end());
    }

    // The fields of a struct read from the same JSON object, given whole to `apply` (a setter
    // or f(T&, Sub)) once read: a particle effect's settings.
    template <class Sub, class Apply>
    void Embed(void (*bind)(FieldBinder<Sub>&), Apply apply) {
        auto table = std::make_shared<FieldBinder<Sub>>();
        bind(*table);
        _names.insert(_names.end(), table->_names.begin(), table->_names.end());
        _embeds.push_back([table, apply](T& target, const nlohmann::json& object, const FieldReader& at,
                                         TemplateContext* context, GameObject* self) {
            Sub sub{};
            table->ReadFields(object, sub, at, context, self);
            std::invoke(apply, target, std::move(sub));
        });
    }

    // A check or step once the fields are read and references resolved (in a template: once
    // the whole template exists), for rules between fields or companions on the same object.
    void OnBuilt(std::function<void(T&, const FieldReader&)> step) { _checks.push_back(std::move(step)); }

    // Every field name, in declaration order.
    [[nodiscard]] const std::vector<std::string>& FieldNames() const { return _names; }

    // Reads the fields of `object` into `target`. `ignored` keys are the caller's ("type").
    // True when nothing was wrong (reference problems come later, when the template resolves
    // them).
    bool Read(const nlohmann::json& object, T& target, const FieldReader& at, TemplateContext* context = nullptr,
              GameObject* self = nullptr, std::initializer_list<std::string_view> ignored = {}) const {
        const int before = at.Problems().Count();
        if (!object.is_object())
            return at.Problem(std::string("must be a JSON object with its fields, got ") + object.type_name());
        at.KnownFields(object, _names, ignored);
        ReadFields(object, target, at, context, self);
        return at.Problems().Count() == before;
    }

private:
    template <class>
    friend class FieldBinder;

    struct Entry {
        std::string Name;
        FieldOptions Options;
        std::string (*Describe)(const FieldOptions&, bool);
        std::function<bool(T&, const FieldInput&)> Read;
    };

    template <class V, class Apply>
    FieldOptions& Add(std::string name, Apply apply) {
        auto entry = std::make_unique<Entry>(Entry{name, {}, nullptr, {}});
        if constexpr (Binding::Reference<V>::Is) {
            entry->Describe = [](const FieldOptions& options, bool) {
                return Binding::DescribeReference(options, Binding::Reference<V>::List);
            };
            entry->Read = [apply](T& target, const FieldInput& in) {
                return Binding::ReadReference<V>(target, in, apply);
            };
        } else {
            entry->Describe = &FieldCodec<V>::Describe;
            entry->Read = [apply](T& target, const FieldInput& in) {
                V value{};
                if (!FieldCodec<V>::Read(in, value)) return false;
                apply(target, std::move(value), in);
                return true;
            };
        }
        _names.push_back(std::move(name));
        _fields.push_back(std::move(entry));
        return _fields.back()->Options;
    }

    void ReadFields(const nlohmann::json& object, T& target, const FieldReader& at, TemplateContext* context,
                    GameObject* self) const {
        for (const auto& field : _fields) {
            const auto it = object.find(field->Name);
            const nlohmann::json* value = it != object.end()              ? &*it
                                          : field->Options.DefaultValue() ? &*field->Options.DefaultValue()
                                                                          : nullptr;
            if (value)
                field->Read(target, FieldInput(at, field->Name, *value, field->Options, &object, context, self));
            else if (field->Options.IsRequired())
                at.Missing(field->Name, field->Describe(field->Options, false));
        }
        for (const auto& embed : _embeds) embed(target, object, at, context, self);
        for (const auto& check : _checks) {
            if (context)
                context->Defer([check, &target, at] { check(target, at); });
            else
                check(target, at);
        }
    }

    std::string _type;
    std::vector<std::unique_ptr<Entry>> _fields;
    std::vector<std::string> _names;
    std::vector<std::function<void(T&, const nlohmann::json&, const FieldReader&, TemplateContext*, GameObject*)>>
        _embeds;
    std::vector<std::function<void(T&, const FieldReader&)>> _checks;
};

}  // namespace Engine
