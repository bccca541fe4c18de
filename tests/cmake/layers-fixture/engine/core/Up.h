#pragma once
#include <vector>
#include "engine/core/Object.h"
#include "game/play/levels/Session.h"
