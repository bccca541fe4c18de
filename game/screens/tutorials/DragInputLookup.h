#pragma once
// Whether the scene has the drag input controller, asked without the error the singleton logs
// when it is missing: the hints play without it (and then end only when stopped).

#include "engine/core/Runtime.h"
#include "game/play/input/helpers/InputController.h"

namespace Game::Scripts::Views {

inline bool DragInputExists() {
    return Helpers::InputController::HasInstance() ||
           (Engine::Runtime::HasCurrent() &&
            Engine::Runtime::Current().GetScene().FindFirst<Helpers::InputController>() != nullptr);
}

}  // namespace Game::Scripts::Views
