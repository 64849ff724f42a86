#include "platform/win32/pure/boundary.h"

#include "text/text.h"

namespace orv::win32 {

std::string TextFromWideBuffer(const char16_t* buffer, std::size_t capacity) {
  if (!buffer) return "";
  std::size_t n = 0;
  while (n < capacity && buffer[n] != 0) ++n;
  return text::FromUtf16(std::u16string_view(buffer, n));
}

std::u16string WideArgument(std::string_view utf8) {
  std::u16string w = text::ToUtf16(utf8);
  const auto zero = w.find(u'\0');
  if (zero != std::u16string::npos) w.resize(zero);
  return w;
}

std::int32_t ToWindowPixels(std::int32_t displayPixels, std::uint32_t windowDpi, std::uint32_t monitorDpi) {
  if (windowDpi == 0 || monitorDpi == 0 || windowDpi == monitorDpi) return displayPixels;
  const std::int64_t scaled = static_cast<std::int64_t>(displayPixels) * windowDpi;
  // Rounded down, also left of or above the client area.
  std::int64_t q = scaled / monitorDpi;
  if (scaled % monitorDpi != 0 && scaled < 0) --q;
  return static_cast<std::int32_t>(q);
}

std::uint64_t RegistryHandleBits(std::uint64_t key, int pointerBits) {
  if (pointerBits >= 64 && key >= 0x80000000u && key <= 0x80000006u) return key | 0xFFFFFFFF00000000ull;
  return key;
}

double SecondsSinceMidnight(int hour, int minute, int second, int millisecond) {
  return hour * 3600.0 + minute * 60.0 + second + millisecond / 1000.0;
}

bool ProcessIs64Bit(bool systemIs64Bit, bool runsUnderWow64) { return systemIs64Bit && !runsUnderWow64; }

}  // namespace orv::win32
