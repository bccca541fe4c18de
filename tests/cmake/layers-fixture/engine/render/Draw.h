#pragma once
#include <SDL.h>
#include <GL/glcorearb.h>
#include "engine/core/Object.h"
