// The engine tone of a race: it rises with the speed, with a little random
// rattle on top.
#pragma once

#include <cstdint>

namespace zelk::race {

// Two players: the mean speed of both cars, forward or back alike. One
// player: the signed speed of car 1, so reversing lowers the tone, and far
// enough below zero the figure wraps to a tone above hearing. `rattle` is
// 0..6.
uint16_t EngineFrequency(int players, double speed1, double speed2, uint32_t rattle);
struct RaceState;

// Sounds the engine for this frame (a fresh rattle from the game's generator).
void PlayEngineTone(const RaceState& race);

}  // namespace zelk::race
