#include "engine/render/Draw.h"
