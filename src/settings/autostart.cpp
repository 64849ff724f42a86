#include "settings/autostart.h"

#include "core/mouse.h"
#include "platform/win_constants.h"

namespace orv {

std::string AutoStart::RunCommandLine() { return "\"" + m_.os.files.ExecutablePath() + "\""; }

void AutoStart::SetRunValue() { m_.registry.SetRegistryValue(kRunKey, kValueName, RunCommandLine()); }

// Registry failures (no right to write under HKEY_LOCAL_MACHINE) stay in the registry
// layer's error state; the confirmation is given in every case.
void AutoStart::mnuProgramMakeAutoStart_Click() {
  SetRunValue();
  m_.prompts.SpokenMsgBox(
      "Now Orvella will start automatically every time Windows is loaded.\r\n"
      "To make it NOT start automatically, see the Program menu above.",
      win::MB_OK, "Orvella");
}

void AutoStart::mnuProgramMakeNotAutoStart_Click() {
  // Set first, so that the value exists to be deleted.
  SetRunValue();
  m_.registry.DeleteRegistryEntry(kRunKey, std::string(kValueName));
  m_.prompts.SpokenMsgBox(
      "Now Orvella will NOT start automatically every time Windows is loaded.\r\n"
      "To make it start automatically, see the Program menu above.",
      win::MB_OK, "Orvella");
}

}  // namespace orv
