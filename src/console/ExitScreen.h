// SPDX-License-Identifier: MIT
// What stays on the terminal when the program ends: the last screen, above
// the shell prompt.
#pragma once

#include <string>

#include "console/FrameEncoder.h"
#include "console/Screen.h"
#include "console/TerminalCapabilities.h"
#include "console/TerminalPens.h"

namespace gronch {

// After the alternate screen is left: the last screen printed as text in
// its colours, so that it stays in the terminal above the shell prompt.
// Rows lose their trailing blanks; trailing empty rows are dropped.
std::string lastScreenText(const ScreenModel& model, const TerminalCapabilities& capabilities,
                           const Pens& pens);

// Without an alternate screen the last screen stays where it is: the
// cursor goes to the line below its last non-empty row, for the prompt.
// Nothing when the terminal shows the too-small notice.
std::string belowLastScreen(const ScreenModel& model, const TerminalShown& shown, int lines,
                            const TerminalCapabilities& capabilities);

// Without an alternate screen, whatever the screen shows: the cursor on a
// fresh line below it.
std::string belowScreen(Layout layout, int lines, const TerminalCapabilities& capabilities);

}  // namespace gronch
