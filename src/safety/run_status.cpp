#include "safety/run_status.h"

#include "core/mouse.h"
#include "platform/win_constants.h"
#include "safety/support_address.h"
#include "text/text.h"

namespace orv {

namespace {
constexpr const char* kTitle = "Orvella";
}

void RunStatusCheck::CheckRunStatusAtStartup() {
  const std::string path = m_.ProgramFile("status.txt");
  // First start: nothing to judge and no lists to load.
  if (!m_.os.files.FileExists(path)) {
    WriteStatus("running");
    RunStatus = "normal";
    return;
  }
  // A file that cannot be read, and an empty one, read as an empty line.
  std::string line;
  if (auto content = m_.os.files.ReadFile(path)) {
    const auto lines = text::SplitLines(*content);
    if (!lines.empty()) line = lines.front();
  }
  if (line == "stopped") {
    RunStatus = "normal";
    WriteStatus("running");
  } else if (line == "running") {
    const std::int32_t answer = m_.prompts.SpokenMsgBox(
        "You did not exit from Orvella last time, before quitting Windows.\r\n"
        "Is that because Orvella crashed?  Just say no, if you forgot to quit from Orvella first.",
        win::MB_YESNO, kTitle);
    if (answer == win::IDYES) {
      m_.prompts.SpokenMsgBox(
          "I can see that Orvella had crashed. I am entering a special "
          "mode where I will be taking careful notes. Please try to reproduce the "
          "same conditions and make it crash just like last time.",
          win::MB_OK, kTitle);
      RunStatus = "logging";
      WriteStatus("logging");
    } else {
      m_.prompts.SpokenMsgBox(
          "No Problem.  I'll continue without saving non existant crash data.\r\n"
          "Next time let us quit from Orvella before quitting Windows.",
          win::MB_OK, kTitle);
      RunStatus = "normal";
      WriteStatus("running");
    }
  } else {
    // Normally "logging": a run in the careful-notes mode did not end cleanly.
    m_.badClasses.LearnBadClass();
    m_.prompts.SpokenMsgBox("I have hopefully taught Orvella to avoid the crash. "
                            "Once there are no more crashes to be found, you could help me "
                            "to make Orvella better. Please send as an email attachment,  "
                            "the file called " +
                                m_.ProgramFile("BadClasses.txt") + ". Please send it to " + SupportEmailAddress(),
                            win::MB_OK, kTitle);
    RunStatus = "running";
    WriteStatus("running");
  }
  m_.badClasses.LoadBadClasses();
}

void RunStatusCheck::WriteStatus(const std::string& word) {
  m_.os.files.WriteFile(m_.ProgramFile("status.txt"), word + "\r\n");
}

}  // namespace orv
