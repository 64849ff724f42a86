#include "settings/autostart.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: start with Windows lands with the registry work.
void AutoStart::mnuProgramMakeAutoStart_Click() {}
void AutoStart::mnuProgramMakeNotAutoStart_Click() {}

}  // namespace orv
