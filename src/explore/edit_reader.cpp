#include "explore/edit_reader.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: lands with the screen exploration work.
bool EditReader::ReadEditLineAtPoint(std::int32_t, std::int32_t, Hwnd) { return false; }
bool EditReader::ReadRichEditLineAtPoint(std::int32_t, std::int32_t, Hwnd) { return false; }
void EditReader::SpeakWordOrLine(const std::string&, std::int32_t, std::int32_t, const std::string&) {}

}  // namespace orv
