#include "explore/edit_reader.h"

#include <algorithm>

#include "core/mouse.h"
#include "explore/message_params.h"
#include "explore/transfer.h"
#include "platform/win_constants.h"
#include "text/text.h"

namespace orv {

namespace {
// Characters a line read may bring back, and the size of the local copy (the size word and
// one character more).
constexpr std::int32_t kLineChars = 1028;
constexpr std::int32_t kLocalLineChars = kLineChars + 2;
// Characters of the accessible text spoken when no line can be cut from it.
constexpr long long kFallbackChars = 60;
// The x of a line's first character, and the downward search for the next line.
constexpr std::int32_t kLineStartX = 3;
constexpr std::int32_t kSearchDepth = 256;
constexpr std::int32_t kSearchStep = 4;

// n UTF-16 characters of s from the 1-based position start (the unit in which controls
// count); nullopt when start is below 1 or n is negative.
std::optional<std::string> MidUnits(const std::string& s, long long start, long long n) {
  if (start < 1 || n < 0) return std::nullopt;
  const std::u16string u = text::ToUtf16(s);
  const auto from = static_cast<std::size_t>(start - 1);
  if (from >= u.size()) return std::string();
  return text::FromUtf16(std::u16string_view(u).substr(from, static_cast<std::size_t>(n)));
}

std::int64_t Units(const std::string& s) { return static_cast<std::int64_t>(text::ToUtf16(s).size()); }

// An offset counted in UTF-16 characters of the line, counted in the line's characters.
std::int32_t CharOffset(const std::string& line, std::int32_t units) {
  if (units <= 0) return units;
  const std::u16string u = text::ToUtf16(line);
  if (static_cast<std::size_t>(units) >= u.size()) {
    return static_cast<std::int32_t>(text::Length(line)) + units - static_cast<std::int32_t>(u.size());
  }
  return static_cast<std::int32_t>(text::Length(text::FromUtf16(std::u16string_view(u).substr(0, units))));
}

// A line is spoken when it holds something and every character was filled in.
bool Usable(const std::string& line) { return !text::IsBlank(line) && line.find('\0') == std::string::npos; }

// Looks below the line, down to kSearchDepth pixels, for the first character index that
// differs from the line's start result; its low part is the next line's start.
template <typename Query>
std::optional<std::int32_t> NextLineStart(std::int32_t fromY, std::int32_t lineStartResult, Query query) {
  for (std::int32_t yy = fromY; yy <= fromY + kSearchDepth; yy += kSearchStep) {
    if (auto r = query(yy); r && *r != lineStartResult) return *r;
  }
  return std::nullopt;
}
}  // namespace

bool EditReader::ReadEditLineAtPoint(std::int32_t x, std::int32_t y, Hwnd window) {
  auto& os = m_.os;
  auto& acc = m_.acc;
  const std::string& className = m_.dispatcher.mOfficialClassName;
  // 1. A scroll bar part of the field.
  if (text::Contains(text::ToLower(acc.maccName), "position") ||
      text::Contains(text::ToLower(acc.maccRole), "scroll bar")) {
    return m_.controls.DescribeControl(window);
  }
  // 2.
  const Pid process = os.windows.GetWindowProcessId(window);
  Point c{x, y};
  if (auto p = os.windows.ScreenToClient(window, c)) c = *p;
  if (c.y == 0) c.y = 1;
  auto charFromPos = [&](std::int32_t px, std::int32_t py) -> std::optional<std::int32_t> {
    auto packed = msg::PackPoint({px, py});
    if (!packed) return std::nullopt;
    auto r = os.windows.SendMessage(window, win::EM_CHARFROMPOS, 0, *packed);
    if (!r) return std::nullopt;
    return static_cast<std::int32_t>(*r);
  };
  // 3. The line's start.
  std::int32_t r1 = 0;
  if (auto r = charFromPos(kLineStartX, c.y)) r1 = *r;
  // 4. The next line's start; the last line runs to the end of the text.
  if (auto next = NextLineStart(c.y, r1, [&](std::int32_t yy) { return charFromPos(kLineStartX, yy); })) {
    EditNextLineStart = msg::Low(*next);
  } else {
    EditNextLineStart = static_cast<std::int32_t>(Units(acc.maccText) + 1);
  }
  // 5.
  std::int32_t lineIndex = 0;
  std::int32_t lineStart = 0;
  if (r1 != -1) {
    lineIndex = msg::High(r1);
    lineStart = msg::Low(r1);
    EditLineStart = lineStart + 1;
  }
  // 6. The pointer's character.
  std::int32_t offset = lineStart;
  if (auto r = charFromPos(c.x, c.y); r && *r != -1) {
    lineIndex = msg::High(*r);
    offset = msg::Low(*r) - lineStart;
  }
  // 7.
  std::int64_t length = 0;
  if (auto r = os.windows.SendMessage(window, win::EM_LINELENGTH, static_cast<std::uint64_t>(lineStart), 0)) {
    length = std::clamp<std::int64_t>(*r, 0, kLineChars);
  }
  // 8. The line's text, copied by the system into a buffer whose first word gives its room.
  std::vector<std::uint8_t> local(2 * kLocalLineChars, 0);
  local[0] = kLineChars & 0xFF;
  local[1] = kLineChars >> 8;
  const Address block = transfer::Allocate(os.blocks, 2 * kLineChars, process, BlockKind::SystemCopied);
  if (transfer::CopyTo(os.blocks, std::span(local).first(2), block, process)) {
    if (auto r = os.windows.SendMessage(window, win::EM_GETLINE, static_cast<std::uint64_t>(lineIndex),
                                        static_cast<std::int64_t>(block));
        r && *r > 0) {
      const auto copied = static_cast<std::size_t>(std::min<std::int64_t>(*r, kLineChars));
      transfer::CopyTextFrom(os.blocks, std::span(local).first(2 * copied), block, process);
    }
  }
  transfer::Free(os.blocks, block, process);
  std::u16string units;
  for (std::int64_t i = 0; i < length; ++i) {
    units.push_back(static_cast<char16_t>(local[2 * i] | (local[2 * i + 1] << 8)));
  }
  const std::string line = text::FromUtf16(units);
  // 9.
  if (Usable(line)) {
    SpeakWordOrLine(line, lineIndex, CharOffset(line, offset), className);
    return true;
  }
  // 10.
  if (text::IsBlank(acc.maccText)) {
    m_.dispatcher.SpeakObjectText(className);
    return false;
  }
  // 11. The line cut from the accessible text, else its beginning.
  auto piece = MidUnits(acc.maccText, EditLineStart, static_cast<long long>(EditNextLineStart) - EditLineStart);
  if (piece && Usable(*piece)) {
    SpeakWordOrLine(*piece, lineIndex, CharOffset(*piece, offset), className);
  } else {
    const std::string start = text::Left(acc.maccText, kFallbackChars);
    SpeakWordOrLine(start, lineIndex, CharOffset(start, offset), className);
  }
  return true;
}

bool EditReader::ReadRichEditLineAtPoint(std::int32_t x, std::int32_t y, Hwnd window) {
  auto& os = m_.os;
  auto& acc = m_.acc;
  // 1. The field's scroll bar.
  if (text::Contains(text::ToLower(acc.maccRole), "scroll bar")) {
    m_.dispatcher.SpeakObjectText("ScrollBar at " + acc.maccValue);
    LastEditLine = -2;
    return true;
  }
  // 2. The point travels in a block of the control's process.
  Point c{x, y};
  if (auto p = os.windows.ScreenToClient(window, c)) c = *p;
  const Pid process = os.windows.GetWindowProcessId(window);
  const Address block = transfer::Allocate(os.blocks, 8, process, BlockKind::TargetProcess);
  auto charFromPos = [&](Point p) -> std::optional<std::int32_t> {
    std::vector<std::uint8_t> point(8, 0);
    transfer::Put32(point, 0, static_cast<std::uint32_t>(p.x));
    transfer::Put32(point, 4, static_cast<std::uint32_t>(p.y));
    if (!transfer::CopyTo(os.blocks, point, block, process)) return std::nullopt;
    auto r = os.windows.SendMessage(window, win::EM_CHARFROMPOS, 0, static_cast<std::int64_t>(block));
    if (!r) return std::nullopt;
    return static_cast<std::int32_t>(*r);
  };
  // 3-5. The pointer's character, the line's start, the next line's start. A rich edit
  // gives the whole character index.
  std::int32_t r = 0;
  if (auto v = charFromPos(c)) r = *v;
  std::int32_t r1 = 0;
  if (auto v = charFromPos({kLineStartX, c.y})) r1 = *v;
  const auto next = NextLineStart(c.y, r1, [&](std::int32_t yy) { return charFromPos({kLineStartX, yy}); });
  transfer::Free(os.blocks, block, process);
  // 6.
  std::int32_t lineStart = 0;
  std::int32_t pointerIndex = 0;
  if (r != -1) {
    lineStart = r1;
    pointerIndex = r;
  }
  const std::int32_t offset = pointerIndex - lineStart;
  // 7. The control counts a line break as one character.
  acc.maccText = text::Replace(acc.maccText, "\r\n", "\r");
  if (next) {
    EditNextLineStart = *next;
  } else {
    EditNextLineStart = static_cast<std::int32_t>(Units(acc.maccText) + 1);
  }
  // 8.
  const std::string line =
      MidUnits(acc.maccText, static_cast<long long>(lineStart) + 1,
               static_cast<long long>(EditNextLineStart) - (static_cast<long long>(lineStart) + 1))
          .value_or(std::string());
  // 9.
  std::int32_t lineId = 0;
  if (auto v = os.windows.SendMessage(window, win::EM_LINEFROMCHAR, static_cast<std::uint64_t>(lineStart), 0)) {
    lineId = static_cast<std::int32_t>(*v);
  }
  // 10.
  SpeakWordOrLine(line, lineId, CharOffset(line, offset), m_.dispatcher.mOfficialClassName);
  return true;
}

void EditReader::SpeakWordOrLine(const std::string& line, std::int32_t lineId, std::int32_t offset,
                                 const std::string& name) {
  auto& acc = m_.acc;
  std::string t;
  std::int32_t s = 0;
  std::string word;
  if (!text::IsBlank(line)) {
    t = text::Remove(text::Remove(line, "\r"), "\n");
    const auto length = static_cast<std::int32_t>(text::Length(t));
    s = 1;
    if (offset > 0 && offset <= length) {
      if (auto space = text::InStrRev(t, " ", static_cast<std::size_t>(offset)); space != 0) {
        s = static_cast<std::int32_t>(space);
      }
    }
    std::int32_t e = static_cast<std::int32_t>(text::InStr(t, " ", static_cast<std::size_t>(s) + 1));
    if (e == 0) e = length + 1;
    word = text::Mid(t, s, e - s).value_or(std::string());
    if (text::IsBlank(word)) word = line;
  } else if (!text::IsBlank(acc.maccValue)) {
    word = acc.maccValue;
  } else if (!text::IsBlank(acc.maccName)) {
    word = acc.maccName;
  } else if (!text::IsBlank(acc.maccRole)) {
    word = acc.maccRole;
  } else {
    word = "It is a " + name;
  }

  if (t.empty()) {
    m_.dispatcher.SpeakObjectText(word);
  } else if (LastEditLine != lineId) {
    m_.dispatcher.SpeakObjectText(line);
  } else if (LastWordStart != s) {
    m_.dispatcher.SpeakObjectText(word);
  }
  LastWordStart = s;
  LastEditLine = lineId;
}

}  // namespace orv
