#include "safety/bad_classes.h"

#include "core/mouse.h"
#include "text/text.h"

namespace orv {

namespace {
// The learning rule's search: a match at the very first position does not count (the
// first occurrence decides), so an empty text is never found in a non-empty list.
bool FoundPastFirstPosition(const std::string& list, const std::string& what) { return text::InStr(list, what) > 1; }
}  // namespace

void BadClasses::LearnBadClass() {
  // A missing class log learns the empty line.
  std::string line;
  if (m_.os.files.FileExists(Place::ProgramFolder, kLogFileName)) {
    if (auto content = m_.os.files.ReadFile(Place::ProgramFolder, kLogFileName)) {
      const auto lines = text::SplitLines(*content);
      if (!lines.empty()) line = text::Trim(lines.front());
    }
  }
  const std::string name = text::Remove(line, "^");
  if (FoundPastFirstPosition(BadAccClassList, name)) return;
  if (FoundPastFirstPosition(BadClassList, line)) return;

  // A list file whose last line has no line end (edited by hand) gets one first, so that
  // the new entry does not run into the last one.
  std::string entry = line + "\r\n";
  if (auto existing = m_.os.files.ReadFile(Place::ProgramFolder, kListFileName); existing && !existing->empty()) {
    const char last = existing->back();
    if (last != '\n' && last != '\r') entry = "\r\n" + entry;
  }
  m_.os.files.AppendFile(Place::ProgramFolder, kListFileName, entry);
  if (text::Contains(line, "^")) {
    BadAccClassList += "," + line + ",";
  } else {
    BadClassList += "," + line + ",";
  }
}

void BadClasses::LoadBadClasses() {
  if (!m_.os.files.FileExists(Place::ProgramFolder, kListFileName)) return;
  auto content = m_.os.files.ReadFile(Place::ProgramFolder, kListFileName);
  if (!content) return;
  for (const auto& raw : text::SplitLines(*content)) {
    const std::string line = text::Trim(raw);
    const std::string entry = "," + line + ",";
    // Any "^" marks an accessibility entry, wherever it stands.
    std::string& list = text::Contains(line, "^") ? BadAccClassList : BadClassList;
    if (!text::Contains(list, entry)) list += entry;
  }
}

void BadClasses::WriteClassLog(const std::string& line) {
  // Written three times an identification; it only has to outlive a crash of the program
  // itself, so it is overwritten in place rather than replaced through the disk.
  m_.os.files.OverwriteFile(Place::ProgramFolder, kLogFileName, line + "\r\n");
}

}  // namespace orv
