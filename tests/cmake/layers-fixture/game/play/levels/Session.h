#pragma once
#include "game/play/combat/Combat.h"
#include "game/autoplay/Player.h"
#include "sdk/stats/Stats.h"
