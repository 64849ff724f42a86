#include "speech/help_texts.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: the help texts land with the settings and commands work.
void HelpTexts::mnuHelpInstructions_Click() {}
void HelpTexts::mnuHelpAbout_Click() {}
void HelpTexts::RunFirstRunGreeting() {}

}  // namespace orv
