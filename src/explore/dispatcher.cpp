#include "explore/dispatcher.h"

#include "core/mouse.h"
#include "text/text.h"

namespace orv {

// Not built yet: identification lands with the screen exploration work.
void Dispatcher::IdentifyObjectUnderPointer() {}

void Dispatcher::SpeakObjectText(std::string text) {
  // The first line only (the line end itself stays), and at most 133 characters.
  if (auto lf = text.find('\n'); lf != std::string::npos) text.resize(lf + 1);
  if (auto cr = text.find('\r'); cr != std::string::npos) text.resize(cr + 1);
  if (text::Length(text) > 133) text = text::Left(text, 133);
  if (text == mOfficialClassName || text::IsBlank(text)) {
    if (!OverDesktopIcons && !text::IsBlank(mOfficialClassName)) {
      m_.speech.SpeakIfNew("It is a " + m_.prep.GetSpokenClassName());
    }
    return;
  }
  m_.speech.SpeakIfNew(text);
}

}  // namespace orv
