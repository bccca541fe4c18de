#pragma once
#include <vector>
#include "engine/core/Object.h"
#include "game/flow/Session.h"
