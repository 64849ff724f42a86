#include "explore/edit_reader.h"

#include "core/mouse.h"
#include "explore/accessibility_reader.h"
#include "explore/control_descriptions.h"
#include "explore/dispatcher.h"
#include "platform/reading.h"
#include "text/text.h"

namespace orv {

bool EditReader::ReadEditLineAtPoint(std::int32_t x, std::int32_t y, Hwnd window) {
  auto& reading = m_.os.reading;
  const auto& acc = m_.acc;
  const std::string& className = m_.dispatcher.mOfficialClassName;
  // Over the field's scroll bar the scroll bar is described.
  const AccessibleSeen& object = acc.Seen();
  if (reading.ScrollBarPartOf(object.properties) == ScrollBarPart::Thumb || reading.IsScrollBar(object.properties)) {
    return m_.controls.DescribeControl(window);
  }
  const FieldLine found = reading.FieldLineAt(Point{x, y}, window, object, EditLineStart);
  EditNextLineStart = found.nextLineStart;
  EditLineStart = found.lineStart;
  switch (found.source) {
    case FieldLine::Source::Field:
    case FieldLine::Source::AccessibleText:
      SpeakWordOrLine(found.at.line, found.at.lineIndex, found.at.offset, className);
      return true;
    case FieldLine::Source::Nothing:
      break;
  }
  m_.dispatcher.SpeakObjectText(className);
  return false;
}

bool EditReader::ReadRichEditLineAtPoint(std::int32_t x, std::int32_t y, Hwnd window) {
  auto& reading = m_.os.reading;
  auto& acc = m_.acc;
  const AccessibleSeen& object = acc.Seen();
  if (reading.IsScrollBar(object.properties)) {
    m_.dispatcher.SpeakObjectText("ScrollBar at " + acc.maccValue);
    ForgetLine(LineForgotten::OverScrollBar);
    return true;
  }
  const DocumentLine found = reading.DocumentLineAt(Point{x, y}, window, object);
  acc.maccText = found.accessibleText;
  EditNextLineStart = found.nextLineStart;
  SpeakWordOrLine(found.at.line, found.at.lineIndex, found.at.offset, m_.dispatcher.mOfficialClassName);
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
