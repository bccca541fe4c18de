#pragma once
#include "game/play/levels/Session.h"
#include "game/play/input/InputController.h"
