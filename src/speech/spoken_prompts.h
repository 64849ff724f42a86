// The spoken message box and input box: every question is spoken with its key hint and
// every answer is spoken back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orv {

class Mouse;

class SpokenPrompts {
 public:
  explicit SpokenPrompts(Mouse& m) : m_(m) {}

  // Returns the box's answer: 6 Yes, 7 No, anything else neither.
  std::int32_t SpokenMsgBox(const std::string& prompt, std::int32_t buttons = 0, const std::string& title = "");
  // Returns the typed text, "" when cancelled.
  std::string SpokenInputBox(const std::string& prompt, const std::string& title,
                             const std::optional<std::string>& defaultText = std::nullopt);

 private:
  Mouse& m_;
};

}  // namespace orv
