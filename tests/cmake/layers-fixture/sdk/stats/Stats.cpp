#include "sdk/log/Log.h"
#include "sdk/utils/Json.h"
#include "engine/core/Object.h"
