// SPDX-License-Identifier: MIT
// The PC's colours and tones in one table: what each of the sixteen text
// colours looks like, how each kind of terminal is asked for it, and the
// tone pairs the program sounds.
#pragma once

#include <array>
#include <cstdint>

namespace gronch {

struct PcColourLook {
  std::uint8_t red, green, blue;  // the CGA colour itself
  // The nearest entry of the 256-colour terminal's fixed part (16-255: the
  // 6x6x6 cube and the grey ramp), which every such terminal shows alike.
  int cubeIndex;
  // The terminal's own colour number (0 black, 1 red, 2 green, 3 yellow,
  // 4 blue, 5 magenta, 6 cyan, 7 white, 8-15 the bright forms), whose look
  // the terminal decides.
  int ansiIndex;
};

// Indexed by the PC colour number 0-15.
inline constexpr std::array<PcColourLook, 16> pcPalette = {{
    {0x00, 0x00, 0x00, 16, 0},    // black
    {0x00, 0x00, 0xAA, 19, 4},    // blue
    {0x00, 0xAA, 0x00, 34, 2},    // green
    {0x00, 0xAA, 0xAA, 37, 6},    // cyan
    {0xAA, 0x00, 0x00, 124, 1},   // red
    {0xAA, 0x00, 0xAA, 127, 5},   // magenta
    {0xAA, 0x55, 0x00, 130, 3},   // brown
    {0xAA, 0xAA, 0xAA, 248, 7},   // white (light grey)
    {0x55, 0x55, 0x55, 240, 8},   // dark grey
    {0x55, 0x55, 0xFF, 63, 12},   // light blue
    {0x55, 0xFF, 0x55, 83, 10},   // light green
    {0x55, 0xFF, 0xFF, 87, 14},   // light cyan
    {0xFF, 0x55, 0x55, 203, 9},   // light red
    {0xFF, 0x55, 0xFF, 207, 13},  // light magenta
    {0xFF, 0xFF, 0x55, 227, 11},  // yellow
    {0xFF, 0xFF, 0xFF, 231, 15},  // bright white
}};

// A tone: its frequency, and its length in clock ticks of 1/18.2 second.
struct Tone {
  int hertz;
  int ticks;
};

// Sounded one after the other when the program is complete, and when the
// error trap reports a failure.
inline constexpr std::array<Tone, 2> completionTones = {{{1000, 6}, {660, 5}}};
inline constexpr std::array<Tone, 2> failureTones = {{{1000, 3}, {600, 4}}};

}  // namespace gronch
