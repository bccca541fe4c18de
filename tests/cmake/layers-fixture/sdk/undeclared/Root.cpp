#include "sdk/log/Log.h"
