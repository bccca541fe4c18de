#pragma once
#include "engine/graphics/Mesh.h"
#include "engine/physics/World.h"
