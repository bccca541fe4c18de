#pragma once
#include "game/combat/Combat.h"
#include "game/autoplay/Player.h"
#include "sdk/stats/Stats.h"
