#include "sdk/log/Log.h"
#include "sdk/routines/Runner.h"
