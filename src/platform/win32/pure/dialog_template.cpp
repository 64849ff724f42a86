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

std::vector<std::uint8_t> BuildDialogTemplate(const DialogSpec& spec) {
  Writer w;
  w.Dword(spec.style);
  w.Dword(spec.exStyle);
  w.Word(static_cast<std::uint16_t>(spec.items.size()));
  w.Short(spec.x);
  w.Short(spec.y);
  w.Short(spec.cx);
  w.Short(spec.cy);
  w.Word(0);  // no menu
  w.Word(0);  // the standard dialog class
  w.String(spec.title);
  if (spec.style & kDsSetFont) {
    w.Word(spec.pointSize);
    w.String(spec.font);
  }
  for (const auto& item : spec.items) {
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
