// Plain and rich edit controls with several lines.
//
// Layout: a character cell of char_width × line_height pixels; the text area is the client
// area less a scroll bar, if the control has one (16 pixels at the right or bottom edge).
// Lines break at line ends and, with "wrap" (the default), after the last space that fits
// the text area's width (a word too long for a line is broken at the width); the space
// stays at the end of its line. The line under client y is first_line + y / line_height,
// the character under client x is x / char_width, both kept within the text (a point below
// the last line lies on the last line, a point past a line's end at its end).
//
// A plain edit counts a CR LF pair as two characters and takes EM_CHARFROMPOS's point
// packed into the second parameter, answering the character index in the low word and the
// line in the high word. A rich edit keeps a line break as one character (CR), takes the
// address of a POINTL inside its own process and answers the whole character index.
#include <algorithm>

#include "platform/sim/sim_controls.h"
#include "platform/windows/win_constants.h"
#include "text/text.h"

namespace orv::sim {

namespace {

struct Line {
  std::int32_t start = 0;   // character index of its first character
  std::int32_t length = 0;  // characters, the line end left out
};

struct Layout {
  std::u16string chars;  // the text as the control counts it
  std::vector<Line> lines;

  // The line holding a character index: the last one starting at or before it.
  std::size_t LineOf(std::int64_t index) const {
    std::size_t found = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].start <= index) found = i;
    }
    return found;
  }
};

Layout LayOut(const std::string& text, bool rich, std::int32_t columns) {
  Layout l;
  std::u16string breakMark;
  if (rich) {
    l.chars = text::ToUtf16(text::Replace(text::Replace(text, "\r\n", "\r"), "\n", "\r"));
    breakMark = u"\r";
  } else {
    l.chars = text::ToUtf16(text);
    breakMark = u"\r\n";
  }
  std::size_t paragraph = 0;
  while (true) {
    std::size_t end = l.chars.find(breakMark, paragraph);
    const bool last = end == std::u16string::npos;
    if (last) end = l.chars.size();
    std::size_t pos = paragraph;
    while (columns > 0 && end - pos > static_cast<std::size_t>(columns)) {
      // The last space that still fits, counting one that falls just past the width.
      std::size_t cut = std::u16string::npos;
      for (std::size_t i = pos + static_cast<std::size_t>(columns); i > pos; --i) {
        if (l.chars[i] == u' ') {
          cut = i + 1;
          break;
        }
      }
      if (cut == std::u16string::npos) cut = pos + static_cast<std::size_t>(columns);
      l.lines.push_back({static_cast<std::int32_t>(pos), static_cast<std::int32_t>(cut - pos)});
      pos = cut;
    }
    l.lines.push_back({static_cast<std::int32_t>(pos), static_cast<std::int32_t>(end - pos)});
    if (last) break;
    paragraph = end + breakMark.size();
  }
  return l;
}

// The first line shown, as a scenario may give it.
constexpr std::int64_t kMaxFirstLine = 1'000'000;

struct EditChange {
  std::optional<std::int32_t> firstLine;
  std::optional<std::int32_t> scrollPosition;
};

EditChange ReadChange(const Field& f) {
  EditChange c;
  if (auto first = f.Find("first_line")) c.firstLine = static_cast<std::int32_t>(first->Int(0, kMaxFirstLine));
  if (auto position = f.Find("scroll_position")) c.scrollPosition = kit::ScrollBar::ReadPosition(*position);
  return c;
}

class SimEdit final : public SimControl {
 public:
  SimEdit(const Field& desc, bool rich) : rich_(rich) {
    charWidth_ = static_cast<std::int32_t>(desc.Int("char_width", 1, kMaxPixels, kit::kCharWidth));
    lineHeight_ = static_cast<std::int32_t>(desc.Int("line_height", 1, kMaxPixels, kit::kLineHeight));
    wrap_ = desc.Bool("wrap", true);
    firstLine_ = static_cast<std::int32_t>(desc.Int("first_line", 0, kMaxFirstLine, 0));
    label_ = desc.String("label", std::string());
    textInName_ = desc.Word("accessible_text", {"value", "name"}, "value") == "name";
    lineReadFails_ = desc.Bool("line_read_fails", false);
    if (auto bar = desc.Find("scroll_bar"); bar && !bar->IsNull()) bar_ = kit::ScrollBar::FromJson(*bar, true);
  }

  std::optional<std::int64_t> OnMessage(SimDesktop& desk, SimWindow& w, std::uint32_t message, std::uint64_t wParam,
                                        std::int64_t lParam) override {
    switch (message) {
      case win::EM_CHARFROMPOS:
        return CharFromPos(desk, w, lParam);
      case win::EM_LINELENGTH: {
        const Layout& l = Current(desk, w);
        const auto index = static_cast<std::int64_t>(wParam);
        if (index < 0 || index > static_cast<std::int64_t>(l.chars.size())) return 0;
        return l.lines[l.LineOf(index)].length;
      }
      case win::EM_LINEFROMCHAR: {
        const Layout& l = Current(desk, w);
        const auto index = static_cast<std::int64_t>(wParam);
        if (index < 0) return 0;
        return static_cast<std::int64_t>(l.LineOf(index));
      }
      case win::EM_GETLINE:
        if (lineReadFails_) return 0;
        return GetLine(desk, w, wParam, lParam);
      default:
        return std::nullopt;
    }
  }

  std::optional<SimAccessible> AccessibleAt(SimDesktop& desk, SimWindow& w, Point client) override {
    if (w.accessible) return std::nullopt;
    if (bar_) {
      const Rect r = BarRect(desk, w);
      if (r.Contains(client)) return bar_->PartAt(desk, Point{client.x - r.left, client.y - r.top}, r.width, r.height);
    }
    SimAccessible a;
    a.role = 42;  // editable text
    if (textInName_) {
      a.name = w.text;
    } else {
      a.name = label_;
      a.value = w.text;
    }
    return a;
  }

  void Update(SimDesktop&, SimWindow&, const Json& change) override {
    const EditChange c = ReadChange(Field(change, "update"));
    if (c.firstLine) firstLine_ = *c.firstLine;
    if (bar_ && c.scrollPosition) bar_->position = *c.scrollPosition;
  }
  void CheckUpdate(const Field& change) const override { ReadChange(change); }

 private:
  Rect BarRect(const SimDesktop& desk, const SimWindow& w) const {
    if (!bar_) return Rect{};
    const Rect own = desk.OwnClientRect(w);
    if (bar_->vertical) return Rect{own.width - kit::kScrollBarSize, 0, kit::kScrollBarSize, own.height};
    return Rect{0, own.height - kit::kScrollBarSize, own.width, kit::kScrollBarSize};
  }

  const Layout& Current(const SimDesktop& desk, const SimWindow& w) {
    std::int32_t width = desk.OwnClientRect(w).width;
    if (bar_ && bar_->vertical) width -= kit::kScrollBarSize;
    const std::int32_t columns = wrap_ ? std::max(width / charWidth_, 1) : 0;
    if (!layout_ || text_ != w.text || columns_ != columns) {
      layout_ = LayOut(w.text, rich_, columns);
      text_ = w.text;
      columns_ = columns;
    }
    return *layout_;
  }

  // The line and the character index under a client point.
  std::pair<std::int32_t, std::int32_t> At(const SimDesktop& desk, const SimWindow& w, Point p) {
    const Layout& l = Current(desk, w);
    const std::int64_t rowOffset = p.y >= 0 ? p.y / lineHeight_ : -1;
    const auto row = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(firstLine_ + rowOffset, 0, static_cast<std::int64_t>(l.lines.size()) - 1));
    const Line& line = l.lines[static_cast<std::size_t>(row)];
    const std::int32_t column = std::clamp(p.x >= 0 ? p.x / charWidth_ : 0, 0, line.length);
    return {row, line.start + column};
  }

  std::int64_t CharFromPos(SimDesktop& desk, const SimWindow& w, std::int64_t lParam) {
    if (!rich_) {
      auto [row, index] = At(desk, w, kit::UnpackPoint(lParam));
      return (static_cast<std::int64_t>(row & 0xFFFF) << 16) | (index & 0xFFFF);
    }
    auto* point = desk.MessageBuffer(w, static_cast<Address>(lParam), false);
    if (!point || point->size() < 8) {
      kit::BadPointer(desk, w, win::EM_CHARFROMPOS);
      return 0;
    }
    const Point p{static_cast<std::int32_t>(kit::Get32(*point, 0)), static_cast<std::int32_t>(kit::Get32(*point, 4))};
    return At(desk, w, p).second;
  }

  // The line's characters into a buffer whose first word says how many it takes; no zero
  // follows them.
  std::int64_t GetLine(SimDesktop& desk, const SimWindow& w, std::uint64_t lineIndex, std::int64_t lParam) {
    auto* buffer = desk.MessageBuffer(w, static_cast<Address>(lParam), true);
    if (!buffer || buffer->size() < 2) {
      kit::BadPointer(desk, w, win::EM_GETLINE);
      return 0;
    }
    const Layout& l = Current(desk, w);
    if (lineIndex >= l.lines.size()) return 0;
    const Line& line = l.lines[lineIndex];
    const std::size_t room = (*buffer)[0] | ((*buffer)[1] << 8);
    std::size_t n = std::min(static_cast<std::size_t>(line.length), room);
    if (n > buffer->size() / 2) {
      kit::Cut(desk, w, win::EM_GETLINE, n, buffer->size() / 2);
      n = buffer->size() / 2;
    }
    kit::PutUnits(*buffer, 0, std::u16string_view(l.chars).substr(static_cast<std::size_t>(line.start), n));
    return static_cast<std::int64_t>(n);
  }

  bool rich_;
  std::int32_t charWidth_ = kit::kCharWidth;
  std::int32_t lineHeight_ = kit::kLineHeight;
  bool wrap_ = true;
  std::int32_t firstLine_ = 0;
  std::string label_;
  bool textInName_ = false;
  bool lineReadFails_ = false;
  std::optional<kit::ScrollBar> bar_;
  std::optional<Layout> layout_;
  std::string text_;
  std::int32_t columns_ = -1;
};

}  // namespace

std::shared_ptr<SimControl> MakeEditControl(const Field& desc) { return std::make_shared<SimEdit>(desc, false); }
std::shared_ptr<SimControl> MakeRichEditControl(const Field& desc) { return std::make_shared<SimEdit>(desc, true); }

}  // namespace orv::sim
