// The line and the word under the pointer in a text field.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace orv {

class Mouse;

class EditReader {
 public:
  explicit EditReader(Mouse& m) : m_(m) {}

  std::int32_t EditLineStart = 0;
  std::int32_t EditNextLineStart = 0;
  std::int32_t LastEditLine = 0;
  std::int32_t LastWordStart = 0;

  bool ReadEditLineAtPoint(std::int32_t x, std::int32_t y, Hwnd window);
  bool ReadRichEditLineAtPoint(std::int32_t x, std::int32_t y, Hwnd window);
  void SpeakWordOrLine(const std::string& text, std::int32_t line, std::int32_t offset, const std::string& name);

 private:
  Mouse& m_;
};

}  // namespace orv
