#include "speech/spoken_prompts.h"

#include "core/mouse.h"
#include "explore/clicks.h"
#include "speech/speech_engine.h"
#include "text/text.h"

namespace orv {

std::int32_t SpokenPrompts::SpokenMsgBox(const std::string& prompt, std::int32_t buttons, const std::string& title) {
  const std::string spoken = text::Replace(prompt, "\r\n", " ");
  const bool timerWasOn = m_.Timer1Enabled();
  m_.SetTimer1(false);
  m_.clicks.DropWaitingWord();
  switch (buttons) {
    case box::kOk:
      m_.speech.SpeakNow(spoken + " Hit Enter.");
      break;
    case box::kYesNoCancel:
      m_.speech.SpeakNow(spoken + " Y for yes, N for No, Escape for Nevermind.");
      break;
    case box::kYesNo:
      m_.speech.SpeakNow(spoken + " Y for yes, N for No.");
      break;
    default:
      break;
  }
  const std::int32_t answer = m_.os.toolkit.MessageBox(prompt, buttons, title);
  m_.speech.SpeakNow(answer == box::kAnswerYes ? "Yes." : answer == box::kAnswerNo ? "No." : "Thank you.");
  m_.SetTimer1(timerWasOn);
  return answer;
}

std::string SpokenPrompts::SpokenInputBox(const std::string& prompt, const std::string& title,
                                          const std::optional<std::string>& defaultText) {
  const bool timerWasOn = m_.Timer1Enabled();
  m_.SetTimer1(false);
  std::string spoken = prompt;
  if (defaultText && !defaultText->empty()) spoken += ", default = " + *defaultText + ".";
  m_.clicks.DropWaitingWord();
  m_.speech.SpeakNow(spoken + " When you're done typing it, please hit enter.");
  const std::string answer = m_.os.toolkit.InputBox(prompt, title, defaultText.value_or(""));
  m_.speech.SpeakNow("Thank you.");
  m_.SetTimer1(timerWasOn);
  return answer;
}

}  // namespace orv
