/*
 * Decides a weighted coin toss by comparing the chance with one random draw.
 */
#include "extensions/NumberExtensions.h"

#include "engine/core/Random.h"

namespace Game::Scripts::Extensions {

bool FloatExtensions::Dice(float value) { return value >= Engine::Random::Default().Range(0.0f, 1.0f); }

}  // namespace Game::Scripts::Extensions
