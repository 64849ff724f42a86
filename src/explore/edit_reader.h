// The line and the word under the pointer in a text field.
#pragma once

#include <cstdint>
#include <string>

#include "platform/reading.h"

namespace orv {

class Mouse;

class EditReader {
 public:
  explicit EditReader(Mouse& m) : m_(m) {}

  std::int32_t EditLineStart = 0;
  std::int32_t EditNextLineStart = 0;
  std::int32_t LastEditLine = 0;
  std::int32_t LastWordStart = 0;

  // Why the line of the last reading is forgotten, so that the next reading says its whole
  // line. Each reason leaves its own mark in LastEditLine, which no field's line number
  // takes in an ordinary reading.
  enum class LineForgotten : std::int32_t {
    NewWindow = -4,      // the pointer came into another window
    OutsideText = -1,    // the window under the pointer holds no text lines
    OverScrollBar = -2,  // the pointer is over a document's scroll bar
  };
  void ForgetLine(LineForgotten why) { LastEditLine = static_cast<std::int32_t>(why); }

  bool ReadEditLineAtPoint(std::int32_t x, std::int32_t y, Hwnd window);
  bool ReadRichEditLineAtPoint(std::int32_t x, std::int32_t y, Hwnd window);
  void SpeakWordOrLine(const std::string& text, std::int32_t line, std::int32_t offset, const std::string& name);

 private:
  Mouse& m_;
};

}  // namespace orv
