// SPDX-License-Identifier: MIT
// The pens: for each PC colour, the bytes that make the terminal write the
// following cells in it, built from the capabilities when first used (a
// run uses a handful of the 256).
#pragma once

#include <array>
#include <optional>
#include <string>

#include "console/Screen.h"
#include "console/TerminalCapabilities.h"

namespace gronch {

inline constexpr int penCount = 32 * 8;

// A PC colour's pen: its foreground, blink included, plus 32 times its background.
inline int penIndex(Colour colour) { return (colour.foreground & 31) + 32 * (colour.background & 7); }

// The whole setting from plain, and its parts, so that a change of pen
// sends only what differs.
struct Pen {
  std::string full;
  std::string foreground, background;
  bool bold = false, blink = false;
};

class Pens {
 public:
  explicit Pens(const TerminalCapabilities& capabilities) : capabilities_(capabilities) {}

  const Pen& operator[](int index) const;
  // Appends what turns the pen in use from (-1: not known) into to.
  void change(std::string& out, int from, int to) const;

 private:
  const TerminalCapabilities& capabilities_;
  mutable std::array<std::optional<Pen>, penCount> made_;
};

}  // namespace gronch
