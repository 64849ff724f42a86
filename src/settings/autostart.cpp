#include "settings/autostart.h"

#include "core/mouse.h"
#include "speech/spoken_prompts.h"

namespace orv {

namespace {
constexpr LogonScope kEveryUser = LogonScope::EveryUser;
constexpr LogonScope kThisUser = LogonScope::ThisUser;
}  // namespace

// The confirmation says only what was done: the start for every user, the start for this
// account alone when the start for every user cannot be made, or neither.
void AutoStart::mnuProgramMakeAutoStart_Click() {
  StartAtLogon& logon = m_.os.logon;
  std::string prompt;
  if (logon.Install(kEveryUser)) {
    // A start of the account's own, left by a start without administrator rights, would
    // start a second copy.
    if (logon.Installed(kThisUser) != LogonEntry::Absent) logon.Remove(kThisUser);
    prompt =
        "Now Orvella will start automatically every time Windows is loaded.\r\n"
        "To make it NOT start automatically, see the Program menu above.";
  } else if (logon.Installed(kEveryUser) == LogonEntry::Present) {
    // Started for every user already; one of the account's own would start it twice.
    prompt =
        "Orvella already starts automatically every time Windows is loaded, for every user of this computer.\r\n"
        "Only an administrator can make it NOT start automatically.";
  } else if (logon.Install(kThisUser)) {
    prompt =
        "Now Orvella will start automatically every time you log on to Windows. "
        "Only an administrator can make it start for every user of this computer.\r\n"
        "To make it NOT start automatically, see the Program menu above.";
  } else if (const std::string why = logon.InstallProblem(); !why.empty()) {
    prompt = "Orvella could NOT be made to start automatically: " + why + ".";
  } else {
    prompt =
        "Orvella could NOT be made to start automatically, because Windows did not allow the change.\r\n"
        "An administrator can do it, see the Program menu above.";
  }
  m_.prompts.SpokenMsgBox(prompt, box::kOk, "Orvella");
}

// The start goes from both scopes; the confirmation is given only when neither holds it.
void AutoStart::mnuProgramMakeNotAutoStart_Click() {
  StartAtLogon& logon = m_.os.logon;
  // Made first, so that there is a start to remove.
  logon.Install(kEveryUser);
  const LogonEntry machine = logon.Remove(kEveryUser);
  const LogonEntry user =
      logon.Installed(kThisUser) == LogonEntry::Absent ? LogonEntry::Absent : logon.Remove(kThisUser);
  std::string prompt;
  if (machine == LogonEntry::Absent && user == LogonEntry::Absent) {
    prompt =
        "Now Orvella will NOT start automatically every time Windows is loaded.\r\n"
        "To make it start automatically, see the Program menu above.";
  } else if (machine == LogonEntry::Present) {
    prompt =
        "Orvella will still start automatically every time Windows is loaded, for every user of this computer.\r\n"
        "Only an administrator can make it NOT start automatically.";
  } else {
    prompt =
        "Orvella could NOT make sure that it no longer starts automatically, because Windows did not allow the "
        "change.\r\n"
        "To try again, see the Program menu above.";
  }
  m_.prompts.SpokenMsgBox(prompt, box::kOk, "Orvella");
}

}  // namespace orv
