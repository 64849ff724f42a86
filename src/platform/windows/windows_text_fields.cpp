// The Windows reading service: the line and the character under the pointer in text fields
// ("Edit" and its kin) and in rich edit documents.
#include <algorithm>

#include "platform/windows/win_constants.h"
#include "platform/windows/message_params.h"
#include "platform/windows/transfer.h"
#include "platform/windows/windows_reading.h"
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
// The offset comes from another program's answers, so it may be anything: it is worked out
// in 64 bits and kept within 32.
std::int32_t CharOffset(const std::string& line, std::int64_t units) {
  std::int64_t chars = units;
  if (units > 0) {
    const std::u16string u = text::ToUtf16(line);
    if (static_cast<std::uint64_t>(units) >= u.size()) {
      chars = static_cast<std::int64_t>(text::Length(line)) + units - static_cast<std::int64_t>(u.size());
    } else {
      chars = static_cast<std::int64_t>(
          text::Length(text::FromUtf16(std::u16string_view(u).substr(0, static_cast<std::size_t>(units)))));
    }
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(chars, INT32_MIN, INT32_MAX));
}

// A line is spoken when it holds something and every character was filled in.
bool Usable(const std::string& line) { return !text::IsBlank(line) && line.find('\0') == std::string::npos; }

// Looks below the line, down to kSearchDepth pixels, for the first character index that
// differs from the line's start result; its low part is the next line's start.
template <typename Query>
std::optional<std::int32_t> NextLineStart(std::int32_t fromY, std::int32_t lineStartResult, Query query) {
  const std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(fromY) + kSearchDepth, INT32_MAX);
  for (std::int64_t yy = fromY; yy <= last; yy += kSearchStep) {
    if (auto r = query(static_cast<std::int32_t>(yy)); r && *r != lineStartResult) return *r;
  }
  return std::nullopt;
}
}  // namespace

FieldLine WindowsReading::FieldLineAt(Point screen, Hwnd window, const AccessibleSeen& object,
                                      std::int32_t lastLineStart) {
  auto& w = windows();
  FieldLine found;
  found.lineStart = lastLineStart;
  const Pid process = w.GetWindowProcessId(window);
  // The point in the field's client area; the first row counts as the second.
  Point c = screen;
  if (auto p = w.ScreenToWindowClient(window, c)) c = *p;
  if (c.y == 0) c.y = 1;
  // A field answers a client point with the line's number in the high word and the
  // character's index in the low word.
  auto charFromPos = [&](std::int32_t px, std::int32_t py) -> std::optional<std::int32_t> {
    auto packed = msg::PackPoint({px, py});
    if (!packed) return std::nullopt;
    auto r = w.SendMessage(window, win::EM_CHARFROMPOS, 0, *packed);
    if (!r) return std::nullopt;
    return static_cast<std::int32_t>(*r);
  };
  // The character at the left of the pointer's row starts its line.
  std::int32_t r1 = 0;
  if (auto r = charFromPos(kLineStartX, c.y)) r1 = *r;
  // The next line's start; the last line runs to the end of the text.
  if (auto next = NextLineStart(c.y, r1, [&](std::int32_t yy) { return charFromPos(kLineStartX, yy); })) {
    found.nextLineStart = msg::Low(*next);
  } else {
    found.nextLineStart = static_cast<std::int32_t>(Units(object.text) + 1);
  }
  // -1: no character there; the line start of the reading before stands.
  std::int32_t lineIndex = 0;
  std::int32_t lineStart = 0;
  if (r1 != -1) {
    lineIndex = msg::High(r1);
    lineStart = msg::Low(r1);
    found.lineStart = lineStart + 1;
  }
  // The pointer's character.
  std::int32_t offset = lineStart;
  if (auto r = charFromPos(c.x, c.y); r && *r != -1) {
    lineIndex = msg::High(*r);
    offset = msg::Low(*r) - lineStart;
  }
  // The line's length, as far as a line read can bring back.
  std::int64_t length = 0;
  if (auto r = w.SendMessage(window, win::EM_LINELENGTH, static_cast<std::uint64_t>(lineStart), 0)) {
    length = std::clamp<std::int64_t>(*r, 0, kLineChars);
  }
  // The line's text, copied by the system into a buffer whose first word gives its room.
  std::vector<std::uint8_t> local(2 * kLocalLineChars, 0);
  local[0] = kLineChars & 0xFF;
  local[1] = kLineChars >> 8;
  transfer::ScopedBlock block(blocks(), 2 * kLineChars, process, BlockKind::SystemCopied);
  std::int64_t copied = 0;
  if (block.CopyTo(std::span(local).first(2))) {
    if (auto r = w.SendMessage(window, win::EM_GETLINE, static_cast<std::uint64_t>(lineIndex), block.argument());
        r && *r > 0) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(*r, kLineChars));
      if (block.CopyTextFrom(std::span(local).first(2 * n))) copied = *r;
    }
  }
  block.Release();
  // Only what the control wrote is the line: a character it did not write (the size word
  // among them, when nothing came back) stands as a zero, so the line is not spoken.
  std::u16string units;
  for (std::int64_t i = 0; i < length; ++i) {
    units.push_back(i < copied ? static_cast<char16_t>(local[2 * i] | (local[2 * i + 1] << 8)) : u'\0');
  }
  const std::string line = text::FromUtf16(units);
  if (Usable(line)) {
    found.source = FieldLine::Source::Field;
    found.at = LineAtPoint{line, lineIndex, CharOffset(line, offset)};
    return found;
  }
  if (text::IsBlank(object.text)) return found;  // nothing to read
  // The line cut from the accessible text, else its beginning.
  found.source = FieldLine::Source::AccessibleText;
  auto piece = MidUnits(object.text, found.lineStart, static_cast<long long>(found.nextLineStart) - found.lineStart);
  if (piece && Usable(*piece)) {
    found.at = LineAtPoint{*piece, lineIndex, CharOffset(*piece, offset)};
  } else {
    const std::string start = text::Left(object.text, kFallbackChars);
    found.at = LineAtPoint{start, lineIndex, CharOffset(start, offset)};
  }
  return found;
}

DocumentLine WindowsReading::DocumentLineAt(Point screen, Hwnd window, const AccessibleSeen& object) {
  auto& w = windows();
  DocumentLine found;
  // The point travels in a block of the control's process.
  Point c = screen;
  if (auto p = w.ScreenToWindowClient(window, c)) c = *p;
  const Pid process = w.GetWindowProcessId(window);
  transfer::ScopedBlock block(blocks(), 8, process, BlockKind::TargetProcess);
  auto charFromPos = [&](Point p) -> std::optional<std::int32_t> {
    std::vector<std::uint8_t> point(8, 0);
    transfer::Put32(point, 0, static_cast<std::uint32_t>(p.x));
    transfer::Put32(point, 4, static_cast<std::uint32_t>(p.y));
    if (!block.CopyTo(point)) return std::nullopt;
    auto r = w.SendMessage(window, win::EM_CHARFROMPOS, 0, block.argument());
    if (!r) return std::nullopt;
    return static_cast<std::int32_t>(*r);
  };
  // The pointer's character, the line's start, the next line's start. A rich edit gives the
  // whole character index.
  std::int32_t r = 0;
  if (auto v = charFromPos(c)) r = *v;
  std::int32_t r1 = 0;
  if (auto v = charFromPos({kLineStartX, c.y})) r1 = *v;
  const auto next = NextLineStart(c.y, r1, [&](std::int32_t yy) { return charFromPos({kLineStartX, yy}); });
  block.Release();
  // -1: no character under the pointer; the document's start stands for both.
  std::int32_t lineStart = 0;
  std::int32_t pointerIndex = 0;
  if (r != -1) {
    lineStart = r1;
    pointerIndex = r;
  }
  // Both indexes are the control's answers, whatever it answered: the distance between
  // them needs 64 bits.
  const std::int64_t offset = static_cast<std::int64_t>(pointerIndex) - lineStart;
  // The control counts a line break as one character.
  found.accessibleText = text::Replace(object.text, "\r\n", "\r");
  if (next) {
    found.nextLineStart = *next;
  } else {
    found.nextLineStart = static_cast<std::int32_t>(Units(found.accessibleText) + 1);
  }
  const std::string line =
      MidUnits(found.accessibleText, static_cast<long long>(lineStart) + 1,
               static_cast<long long>(found.nextLineStart) - (static_cast<long long>(lineStart) + 1))
          .value_or(std::string());
  // The line's number, for telling a new line from a new word on the same one.
  std::int32_t lineId = 0;
  if (auto v = w.SendMessage(window, win::EM_LINEFROMCHAR, static_cast<std::uint64_t>(lineStart), 0)) {
    lineId = static_cast<std::int32_t>(*v);
  }
  found.at = LineAtPoint{line, lineId, CharOffset(line, offset)};
  return found;
}

}  // namespace orv
