#include "../../game/play/levels/Session.h"
#include "../core/Object.h"
