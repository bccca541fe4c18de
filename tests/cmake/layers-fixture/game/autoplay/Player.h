#pragma once
#include "game/flow/Session.h"
#include "game/input/InputController.h"
