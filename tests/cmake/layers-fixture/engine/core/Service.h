#pragma once
#include "engine/core/Object.h"
#include "engine/physics/World.h"
