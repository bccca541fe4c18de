#include "../../game/flow/Session.h"
#include "../core/Object.h"
