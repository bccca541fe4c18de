#include "game/autoplay/Player.h"
#include "engine/render/Draw.h"
#include "sdk/undeclared/Root.h"
