#include "speech/help_texts.h"

#include "core/mouse.h"
#include "core/version.h"
#include "explore/clicks.h"
#include "safety/run_status.h"
#include "speech/speech_engine.h"
#include "speech/spoken_prompts.h"
#include "text/text.h"
#include "tones/midi_output.h"

namespace orv {

std::string HelpTexts::Greeting() { return "Hello, and welcome to Orvella, the Audio Mouse \"Driver\".  "; }

std::string HelpTexts::AboutTitle() { return std::string("Orvella version ") + ProgramVersion(); }

std::string HelpTexts::Instructions() {
  return std::string("This mouse driver lets you hear your mouse position as two tones.  ") +
         "The higher tone tells your horizontal position, and the lower " +
         "tone tells your vertical position.  When you stop moving, the " +
         "tones stop.  As you get used to identifying your location, the " +
         "computer screen should begin to take shape in front of your " +
         "mind's eye.  To spell an item, hold the shift key.  To identify " +
         "the kind of object hit the control key. Whenever you need to " +
         "find the Orvella control Panel, you can use Alt Tab to " +
         "unminimize it to the top left of the screen. Orvella may " +
         "eventually be developed it into a complete stand alone screen " +
         "reader package, but no promises are being made. At this time " +
         "it is strictly a mouse driven real time screen reader to be used " +
         "with existing readers as an accelerated navigational aid. Please " +
         "explore the Orvella control panel's menu for user options. ";
}

std::string HelpTexts::SpokenInstructions() { return text::Replace(Instructions(), "navigational", "navigeighshnl"); }

std::string HelpTexts::TermsOfUse() {
  return "Orvella is offered as it is, without any warranty of any kind, and its makers accept no liability for "
         "anything that comes of using it. You alone are responsible for how you use it.  ";
}

void HelpTexts::SpeakAndShowInstructions() {
  m_.speech.SpeakNow(SpokenInstructions());  // returns at once; the box opens while it speaks
  m_.os.toolkit.MessageBox(Instructions(), box::kOk, "Orvella Instructions");
  m_.speech.SpeakAndWait("thank you");
}

bool HelpTexts::Pause() {
  const bool timerWasOn = m_.Timer1Enabled();
  m_.SetTimer1(false);
  m_.clicks.DropWaitingWord();
  m_.midi.StopChannelNote(kHorizontalChannel);
  m_.midi.StopChannelNote(kVerticalChannel);
  return timerWasOn;
}

void HelpTexts::mnuHelpInstructions_Click() {
  const bool timerWasOn = Pause();
  SpeakAndShowInstructions();
  m_.SetTimer1(timerWasOn);
}

void HelpTexts::mnuHelpAbout_Click() {
  const bool timerWasOn = Pause();
  m_.prompts.SpokenMsgBox(Greeting(), box::kOk, AboutTitle());
  m_.speech.SpeakNow("OK.");
  m_.SetTimer1(timerWasOn);
}

void HelpTexts::RunFirstRunGreeting() {
  if (m_.prompts.SpokenMsgBox(Greeting() + TermsOfUse() + "Do you agree?", box::kYesNo, "Orvella") != box::kAnswerYes) {
    m_.speech.SpeakNow("O K nevermind.");
    m_.runStatus.EndOnPurpose();
  }
  m_.speech.SpeakAndWait("thank you");
  SpeakAndShowInstructions();
}

}  // namespace orv
