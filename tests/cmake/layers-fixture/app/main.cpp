#include "game/autoplay/Player.h"
#include "engine/render/Draw.h"
#include "sdk/gm/Root.h"
