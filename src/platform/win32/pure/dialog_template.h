// An in-memory dialog template (the classic DLGTEMPLATE form), for dialogs the program
// builds itself, such as its input box. Styles are passed in; this piece only lays out
// the bytes: 16-bit little-endian words, UTF-16 strings with a terminating zero, every
// item starting on a 4-byte boundary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::win32 {

struct DialogItemSpec {
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::uint16_t id = 0;
  std::uint16_t classAtom = 0;  // 0x0080 button, 0x0081 edit, 0x0082 static
  std::string text;             // UTF-8
};

struct DialogSpec {
  std::uint32_t style = 0;  // include DS_SETFONT (0x40) to use the font below
  std::uint32_t exStyle = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::string title;
  std::uint16_t pointSize = 8;
  std::string font = "MS Shell Dlg";
  std::vector<DialogItemSpec> items;
};

std::vector<std::uint8_t> BuildDialogTemplate(const DialogSpec& dialog);

}  // namespace orv::win32
