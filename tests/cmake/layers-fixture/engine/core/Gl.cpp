#include <GL/gl.h>
#include "engine/core/Object.h"
