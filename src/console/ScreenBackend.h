// What a Screen needs from the world behind it. Internal to the console.
#pragma once

#include <optional>
#include <string>

#include "console/Screen.h"

namespace gronch {

class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  virtual bool headless() const = 0;
  // Shows the model; called at a bounded rate and before every wait.
  virtual void present(const ScreenModel& model) = 0;
  // Blocks until a key arrives; a key without a character is returned as a
  // non-empty text that is neither "Y" nor "y".
  virtual std::string waitKey() = 0;
  // The oldest waiting key, or "" at once when none is waiting.
  virtual std::string pollKey() = 0;
  // Headless backends read whole lines instead of keys; nullopt at the end.
  virtual std::optional<std::string> readWholeLine() { return std::nullopt; }
  virtual void tone(int hertz, int ticks) = 0;
  virtual void noteMessage(std::string_view message) = 0;
  virtual void finish(const ScreenModel& model) = 0;
};

}  // namespace gronch
