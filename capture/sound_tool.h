#pragma once
// The finish tone: a sine with linear fade-in and fade-out as 16-bit mono samples at 44100 Hz,
// played through the port sound calls.
#include "platform/tone/tone.h"

#include <cstdint>
#include <vector>

namespace erfassung {

constexpr int Abtastrate = 44100;

// The samples of a tone: duration * 44100 / 1000 of them; amplitude 100 gives the peak 32000.
// Amplitudes above 102 leave the 16-bit range; the callers stay below.
std::vector<std::int16_t> TonSamples(std::uint16_t frequenz, std::uint16_t amplitude, std::uint16_t dauer);

// Plays the tone and returns when it has been played. Sound failures go to the port library's
// error handler; the caller goes on either way.
void TonAusgeben(std::uint16_t frequenz, std::uint16_t amplitude, std::uint16_t dauer);

// The same tone handed to `spieler`, which plays it on its own thread: returns at once, so that the
// next finish's time stamp never waits for the tone of the one before.
void TonAnstossen(port::Player& spieler, std::uint16_t frequenz, std::uint16_t amplitude,
                  std::uint16_t dauer);

} // namespace erfassung
