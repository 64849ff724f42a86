#include "safety/run_status.h"

#include "core/mouse.h"
#include "safety/bad_classes.h"
#include "safety/support_address.h"
#include "speech/spoken_prompts.h"
#include "text/text.h"

namespace orv {

namespace {
constexpr const char* kTitle = "Orvella";
}

void RunStatusCheck::CheckRunStatusAtStartup() {
  // First start: nothing to judge and no lists to load.
  if (!m_.os.files.FileExists(Place::ProgramFolder, kFileName)) {
    WriteStatus("running");
    RunStatus = "normal";
    return;
  }
  // A file that cannot be read, and an empty one, read as an empty line.
  std::string line;
  if (auto content = m_.os.files.ReadFile(Place::ProgramFolder, kFileName)) {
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
        box::kYesNo, kTitle);
    if (answer == box::kAnswerYes) {
      m_.prompts.SpokenMsgBox(
          "I can see that Orvella had crashed. I am entering a special "
          "mode where I will be taking careful notes. Please try to reproduce the "
          "same conditions and make it crash just like last time.",
          box::kOk, kTitle);
      RunStatus = "logging";
      WriteStatus("logging");
    } else {
      m_.prompts.SpokenMsgBox(
          "No Problem.  I'll continue without saving non existant crash data.\r\n"
          "Next time let us quit from Orvella before quitting Windows.",
          box::kOk, kTitle);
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
                                m_.os.files.PathText(Place::ProgramFolder, BadClasses::kListFileName) + ". Please send it to " +
                                SupportEmailAddress(),
                            box::kOk, kTitle);
    RunStatus = "running";
    WriteStatus("running");
  }
  m_.badClasses.LoadBadClasses();
}

void RunStatusCheck::EndOnPurpose() {
  WriteStatus("stopped");
  m_.os.toolkit.EndProcess();
}

void RunStatusCheck::WriteStatus(const std::string& word) {
  m_.os.files.WriteFile(Place::ProgramFolder, kFileName, word + "\r\n");
}

}  // namespace orv
