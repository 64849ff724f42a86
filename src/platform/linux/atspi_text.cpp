// A text's line and word at a point: the character at the point (asked, else found from the
// characters' boxes), and the line and the word around it as the toolkit cuts them.
#include "platform/linux/atspi_reader_state.h"

#include <algorithm>
#include <string>

namespace orv::lin::reader {

// The text of a range of offsets, as the toolkit cuts it at the offset (a line, a word).
std::optional<AtspiTextRange> Reader::Piece(Calls& calls, AtspiText* text, gint offset, AtspiTextGranularity g,
                                            std::string* content) {
  auto r = calls.Try([&](GError** e) { return atspi_text_get_string_at_offset(text, offset, g, e); });
  if (!r || !*r) {
    // Qt 5 answers only the older question, by boundaries.
    const AtspiTextBoundaryType boundary =
        g == ATSPI_TEXT_GRANULARITY_LINE ? ATSPI_TEXT_BOUNDARY_LINE_START : ATSPI_TEXT_BOUNDARY_WORD_START;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    r = calls.Try([&](GError** e) { return atspi_text_get_text_at_offset(text, offset, boundary, e); });
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  if (!r || !*r) return std::nullopt;
  AtspiTextRange range = **r;
  *content = range.content ? range.content : "";
  FreeRange(*r);
  range.content = nullptr;
  // A line can be a whole file's length; one spoken line needs far less.
  if (content->size() > 4096) {
    std::size_t cut = 4096;
    while (cut > 0 && (static_cast<unsigned char>((*content)[cut]) & 0xC0) == 0x80) --cut;
    content->resize(cut);
  }
  return range;
}

std::optional<AtspiRect> Reader::CharacterBox(Calls& calls, AtspiText* text, gint offset) {
  auto r = calls.Try([&](GError** e) { return atspi_text_get_character_extents(text, offset, Coords(), e); });
  if (!r || !*r) return std::nullopt;
  const AtspiRect box = OnScreen(**r);
  g_free(*r);
  return box;
}

// The character nearest the point, from the characters' boxes: first one on the point's
// line (offsets grow downwards), then along that line (and to the right). For toolkits
// that cannot say which character lies at a point (GTK 3's one-line entries answer -1).
std::optional<gint> Reader::SearchCharacter(Calls& calls, AtspiText* text, gint count, int x, int y) {
  if (count <= 0) return std::nullopt;
  gint lo = 0, hi = count - 1, onLine = -1;
  for (int step = 0; step < 40 && lo <= hi; ++step) {
    const gint mid = lo + (hi - lo) / 2;
    const auto box = CharacterBox(calls, text, mid);
    if (!box) return std::nullopt;
    if (y < box->y) {
      hi = mid - 1;
    } else if (y >= box->y + std::max(box->height, 1)) {
      lo = mid + 1;
    } else {
      onLine = mid;
      break;
    }
  }
  // No character's box holds the point's height: the toolkit's boxes do not say where its
  // lines are (Qt 5 puts every line of a multi-line text at the first one's height), and
  // a line guessed from them could be the wrong one.
  if (onLine < 0) return std::nullopt;
  std::string ignored;
  const auto line = Piece(calls, text, onLine, ATSPI_TEXT_GRANULARITY_LINE, &ignored);
  if (line && line->start_offset > 0) {
    // A later line at the first one's height: the same fault of the boxes.
    const auto first = CharacterBox(calls, text, 0);
    const auto start = CharacterBox(calls, text, line->start_offset);
    if (first && start && first->y == start->y) return std::nullopt;
  }
  lo = line ? std::max<gint>(line->start_offset, 0) : 0;
  hi = line ? std::min<gint>(line->end_offset, count) - 1 : count - 1;
  gint best = lo;
  for (int step = 0; step < 40 && lo <= hi; ++step) {
    const gint mid = lo + (hi - lo) / 2;
    const auto box = CharacterBox(calls, text, mid);
    if (!box) break;
    if (x < box->x) {
      hi = mid - 1;
    } else if (x >= box->x + std::max(box->width, 1)) {
      best = mid;
      lo = mid + 1;
    } else {
      return mid;
    }
  }
  return std::clamp<gint>(best, 0, count - 1);
}

TextAtPoint Reader::ReadText(Calls& calls, AtspiText* text, int x, int y, bool multiLine) {
  TextAtPoint t;
  t.multiLine = multiLine;
  t.characterCount = calls.Try([&](GError** e) { return atspi_text_get_character_count(text, e); }).value_or(0);
  if (t.characterCount <= 0) return t;
  // GTK 4 (4.8) never answers the question of the offset at a point: the characters'
  // boxes are searched instead.
  gint offset =
      windowCoordinates_
          ? -1
          : calls.Try([&](GError** e) {
              return atspi_text_get_offset_at_point(text, AskX(x), AskY(y), Coords(), e);
            }).value_or(-1);
  if (offset < 0 || offset > t.characterCount) offset = SearchCharacter(calls, text, t.characterCount, x, y).value_or(-1);
  if (offset < 0) {
    // GTK 4 tells no character's place: a one-line text is read as its line, no word.
    if (windowCoordinates_ && !multiLine) {
      if (const auto line = Piece(calls, text, 0, ATSPI_TEXT_GRANULARITY_LINE, &t.line)) {
        t.lineStart = line->start_offset;
        t.lineEnd = line->end_offset;
      }
    }
    return t;
  }
  // Past the last character (the end of the text): the last line.
  t.offset = std::min<gint>(offset, t.characterCount - 1);
  if (const auto line = Piece(calls, text, t.offset, ATSPI_TEXT_GRANULARITY_LINE, &t.line)) {
    t.lineStart = line->start_offset;
    t.lineEnd = line->end_offset;
  }
  if (const auto word = Piece(calls, text, t.offset, ATSPI_TEXT_GRANULARITY_WORD, &t.word)) {
    t.wordStart = word->start_offset;
    t.wordEnd = word->end_offset;
  }
  return t;
}

}  // namespace orv::lin::reader
