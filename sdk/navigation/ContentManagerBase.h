#pragma once
// Base of the panel, popup and overlay managers. A manager holds the views of its kind by
// content type (the definitions of the variation "Default") and has at most one active view:
// Initialize makes a view the active one and listens to its Opened and Closed reports; the
// view's Closed report (ContentClosed) makes the manager idle again.
//
// Managers and views belong to the scene; the manager holds plain references to both views
// and parameters. Failures are logged on the manager's logger, and the state stays as it was.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/events/Event.h"
#include "sdk/log/CobLog.h"
#include "sdk/navigation/Models/ContentBase.h"
#include "sdk/navigation/Models/ContentParams.h"
#include "sdk/utils/SerializableDictionary.h"

namespace Engine {
class FieldInput;
}  // namespace Engine

namespace CobaltNavigation {

class ContentManagerBase : public Engine::Component {
public:
    // Content type -> the view in the scene.
    class ContentDefinitionDictionary
        : public CobaltUtils::SerializableDictionary<std::string, Engine::Ref<Models::ContentBase>> {};
    // Variation name -> its definitions. The active variation is always "Default".
    class UiVariationsDictionary
        : public CobaltUtils::SerializableDictionary<std::string, ContentDefinitionDictionary> {};

    ContentManagerBase();
    ~ContentManagerBase() override;

    UiVariationsDictionary Variations;

    // The content currently open, or none.
    [[nodiscard]] const std::shared_ptr<Models::ContentParams>& ActiveParams() const { return _activeParams; }
    [[nodiscard]] Models::ContentBase* ActiveView() const { return _activeView.Get(); }

    // Each with the content type.
    Engine::Event<std::string> Opening;
    Engine::Event<std::string> Opened;
    Engine::Event<std::string> Closing;
    Engine::Event<std::string> Closed;
    Engine::Event<std::string> ActiveViewChanged;

    CobaltLog::CobLog Log{"ContentManagerBase", CobaltLog::DebugLevels::Info};

    // The definitions of the variation "Default". Throws std::out_of_range (after logging) when
    // that variation is missing.
    [[nodiscard]] ContentDefinitionDictionary& Definitions();
    // Registers a view at run time; an existing content type is refused.
    void AddDefinition(const std::string& contentType, Models::ContentBase* content,
                       const std::string& variation = "Default");
    // The view registered for the class T (known once the manager has started; with several
    // views of class T, one of them: give a view a class of its own to find it so). Throws
    // std::out_of_range when no view of class T is registered, std::bad_cast when the view
    // registered under T's content type is of another class.
    template <class T>
    [[nodiscard]] T* GetDefinition() {
        const auto found = _typeDictionary.find(std::type_index(typeid(T)));
        if (found == _typeDictionary.end())
            throw std::out_of_range("No view of this class is registered with the manager.");
        Models::ContentBase* view = Definitions().Get(found->second).Get();
        if (!view) return nullptr;
        T* typed = dynamic_cast<T*>(view);
        if (!typed) throw std::bad_cast();
        return typed;
    }

    // Makes the content the active one; the view, or none (logged).
    virtual Models::ContentBase* Initialize(std::shared_ptr<Models::ContentParams> p);
    // Raises Closing; the managers add the actual closing.
    virtual void Close();
    // Closes the active content and runs `onClosed` one fixed time step (real time) after it
    // has closed; at once when nothing is open.
    void CloseAndDo(std::function<void()> onClosed);
    // The handlers of the active view's Opened and Closed reports.
    virtual void ContentOpened();
    virtual void ContentClosed(bool isSuccess);

    [[nodiscard]] bool CompareActiveContentType(const std::string& contentType) const;

    // Layout field "definitions": {"<content type>": "<path of the view's object>", ...}, paths
    // from the manager's object.
    template <class T>
    static void BindDefinitions(Engine::FieldBinder<T>& b) {
        // Generic parameters: compiled where a manager binds its fields, with the whole JSON type.
        b.template Field<nlohmann::json>(
            "definitions", [](T& manager, const auto& value, const auto& in) { ReadDefinitions(manager, value, in); });
    }

protected:
    void OnStart() override;
    void OnDestroy() override;

    // Views are listened to by identity (this manager and its handler), so that stopping
    // removes exactly this manager's listener; OnDestroy removes whatever is left.
    void ListenTo(Models::ContentBase& view);
    void StopListeningOpened(Models::ContentBase& view);
    void StopListeningClosed(Models::ContentBase& view);
    // A view of another kind than the manager's is a programming error of the layout.
    [[noreturn]] static void ThrowWrongKind(const Models::ContentBase& view, const char* expected);
    // `view` as the manager's kind T, named `expected` in the error; none for none.
    template <class T>
    [[nodiscard]] static T* AsKind(Models::ContentBase* view, const char* expected) {
        if (!view) return nullptr;
        T* typed = dynamic_cast<T*>(view);
        if (!typed) ThrowWrongKind(*view, expected);
        return typed;
    }

    // A manager by the id it was made with; none once it is gone. Delayed steps carry the id:
    // they run on the shared worker, which outlives scenes, and a captured id keeps them small
    // enough to be stored without an allocation.
    [[nodiscard]] static ContentManagerBase* FindLive(uint64_t id);
    [[nodiscard]] uint64_t LiveId() const { return _liveId; }

    std::shared_ptr<Models::ContentParams> _activeParams;
    Engine::Ref<Models::ContentBase> _activeView;

private:
    static void ReadDefinitions(ContentManagerBase& manager, const nlohmann::json& value, const Engine::FieldInput& in);
    void OnPreviousContentClosed(const std::string& closedContentType);

    void RunAfterCloseAction();

    std::unordered_map<std::type_index, std::string> _typeDictionary;
    std::function<void()> _doAfterCloseAction;
    uint64_t _liveId = 0;
};

}  // namespace CobaltNavigation
