#pragma once
// One object template being built: its root, its file, the steps that wait for the whole tree
// (references between its objects), and where its problems go.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"

namespace Engine {

class TemplateContext {
public:
    // `file` names the template in problems (its file, or the name it was given).
    TemplateContext(GameObject& root, std::string source, std::string file, ContentProblems& problems)
        : _root(&root), _source(std::move(source)), _file(std::move(file)), _problems(&problems) {}

    [[nodiscard]] GameObject& Root() const { return *_root; }
    [[nodiscard]] const std::string& Source() const { return _source; }
    [[nodiscard]] const std::string& File() const { return _file; }
    [[nodiscard]] ContentProblems& Problems() const { return *_problems; }
    // A reader at `path` in this template's file.
    [[nodiscard]] FieldReader Reader(std::string path = {}) const {
        return FieldReader(*_problems, _file, std::move(path));
    }

    // "" or "." is the root; "Stages/Stage_1" walks names from the root.
    [[nodiscard]] GameObject* FindObject(std::string_view path) const;
    template <class T>
    [[nodiscard]] T* FindComponent(std::string_view path) const {
        GameObject* object = FindObject(path);
        return object ? object->GetComponent<T>() : nullptr;
    }

    // Runs `step` once the whole template exists (for references between its objects).
    void Defer(std::function<void()> step) { _deferred.push_back(std::move(step)); }
    // Runs the deferred steps in order (steps may defer more); called by the instantiation.
    void RunDeferred() {
        for (size_t i = 0; i < _deferred.size(); ++i) {
            // Moved out first: a step that defers another may grow the list under itself.
            std::function<void()> step = std::move(_deferred[i]);
            step();
        }
        _deferred.clear();
    }

private:
    GameObject* _root;
    std::string _source;
    std::string _file;
    ContentProblems* _problems;
    std::vector<std::function<void()>> _deferred;
};

}  // namespace Engine
