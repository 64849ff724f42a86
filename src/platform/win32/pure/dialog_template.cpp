#include "platform/win32/pure/dialog_template.h"

#include "text/text.h"

namespace orv::win32 {

namespace {
constexpr std::uint32_t kDsSetFont = 0x40;

class Writer {
 public:
  void Word(std::uint16_t w) {
    bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  void Dword(std::uint32_t d) {
    Word(static_cast<std::uint16_t>(d & 0xFFFF));
    Word(static_cast<std::uint16_t>(d >> 16));
  }
  void Short(std::int16_t s) { Word(static_cast<std::uint16_t>(s)); }
  void String(const std::string& utf8) {
    for (char16_t u : text::ToUtf16(utf8)) {
      if (u == 0) break;  // the template's strings end at their first zero
      Word(static_cast<std::uint16_t>(u));
    }
    Word(0);
  }
  void AlignDword() {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
  }
  std::vector<std::uint8_t> bytes;
};
}  // namespace

std::vector<std::uint8_t> BuildDialogTemplate(const DialogSpec& dialog) {
  Writer w;
  w.Dword(dialog.style);
  w.Dword(dialog.exStyle);
  w.Word(static_cast<std::uint16_t>(dialog.items.size()));
  w.Short(dialog.x);
  w.Short(dialog.y);
  w.Short(dialog.cx);
  w.Short(dialog.cy);
  w.Word(0);  // no menu
  w.Word(0);  // the standard dialog class
  w.String(dialog.title);
  if (dialog.style & kDsSetFont) {
    w.Word(dialog.pointSize);
    w.String(dialog.font);
  }
  for (const auto& item : dialog.items) {
    w.AlignDword();
    w.Dword(item.style);
    w.Dword(item.exStyle);
    w.Short(item.x);
    w.Short(item.y);
    w.Short(item.cx);
    w.Short(item.cy);
    w.Word(item.id);
    w.Word(0xFFFF);  // a predefined class by its atom
    w.Word(item.classAtom);
    w.String(item.text);
    w.Word(0);  // no creation data
  }
  w.AlignDword();
  return w.bytes;
}

}  // namespace orv::win32
