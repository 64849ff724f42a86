#include "speech/voice_commands.h"

#include <algorithm>

#include "core/mouse.h"
#include "explore/clicks.h"
#include "settings/settings_file.h"
#include "speech/speech_engine.h"
#include "speech/spoken_prompts.h"
#include "text/text.h"
#include "tones/midi_output.h"

namespace orv {

void VoiceCommands::ChangeSpeed(bool faster) {
  auto& speech = m_.speech;
  const bool sapi5 = speech.SapiVersion == 5;
  const std::int32_t step = sapi5 ? 1 : 12;
  const std::int32_t slowest = sapi5 ? -10 : 30;
  const std::int32_t fastest = sapi5 ? 10 : 510;
  if (auto speed = speech.GetSpeed()) speech.SetSpeed(static_cast<double>(*speed) + (faster ? step : -step));
  // The engine may not take the new value as it was given: test what it reports.
  if (auto speed = speech.GetSpeed()) {
    if (faster && *speed > fastest) speech.SetSpeed(fastest);
    if (!faster && *speed < slowest) speech.SetSpeed(slowest);
  }
  m_.PumpMessages();
  speech.SpeakIfNew(std::string(faster ? "speeding up voice" : "slowing down voice"), TextOrigin::Program);
  m_.settings.WriteSettings();
  m_.clicks.DropWaitingWord();
}

void VoiceCommands::cmdSlowDownVoice_Click() { ChangeSpeed(false); }
void VoiceCommands::cmdSpeedUpVoice_Click() { ChangeSpeed(true); }

void VoiceCommands::UseVoice(std::int32_t sapi5Index, std::int32_t sapi4Selection, const std::string& name) {
  auto& speech = m_.speech;
  m_.midi.StopChannelNote(kHorizontalChannel);
  m_.midi.StopChannelNote(kVerticalChannel);
  const auto speed = speech.GetSpeed();
  speech.VoiceSelection = speech.SapiVersion == 5 ? sapi5Index : sapi4Selection;
  speech.ApplyVoiceSelection();
  // A new voice speaks at the speed the old one had.
  if (speed) speech.SetSpeed(*speed);
  m_.PumpMessages();
  speech.SpeakAndWait("Voice is now " + name + ".");
  m_.settings.WriteSettings();
}

void VoiceCommands::cmdVoiceMary_Click() { UseVoice(m_.speech.MaryVoiceIndex, 0, "Mary"); }
void VoiceCommands::cmdVoiceMike_Click() { UseVoice(m_.speech.MikeVoiceIndex, 1, "Mike"); }
void VoiceCommands::cmdVoiceSam_Click() { UseVoice(m_.speech.SamVoiceIndex, 2, "Sam"); }

void VoiceCommands::mnuVoiceVolume_Click() {
  auto& speech = m_.speech;
  m_.midi.StopChannelNote(kHorizontalChannel);
  m_.midi.StopChannelNote(kVerticalChannel);
  // Written the way a number is shown with room for its sign: 80 gives " 80".
  std::string current = speech.VoiceVolume >= 0 ? " " : "";
  current += text::FormatNumber(speech.VoiceVolume);
  const std::string answer = m_.prompts.SpokenInputBox(
      "Voice Volume is now " + current + " percent.  Please enter the New value for Voice Volume.", "InputBox",
      current);
  const double number = text::LeadingNumber(answer);
  // An answer without a number is taken only when it holds a 0 somewhere.
  if (number == 0 && !text::Contains(answer, "0")) return;
  const auto answered = text::RoundToInt32(std::clamp(number, 0.0, 100.0));
  if (!answered) return;
  // Never so low that the prompts which could raise it again go unheard.
  const std::int32_t volume = SpeechEngine::AudibleVolume(*answered);
  if (speech.SapiVersion == 5 && speech.Sapi5) {
    speech.Sapi5->SetVolume(volume);
  } else if (speech.SapiVersion == 4 && speech.Sapi4) {
    speech.Sapi4->SetVolumeLeft(volume);
    speech.Sapi4->SetVolumeRight(volume);
  }
  speech.VoiceVolume = volume;
  m_.settings.WriteSettings();
  if (volume != *answered) {
    speech.SpeakAndWait("Voice Volume is now " + text::FormatNumber(volume) +
                        " percent, the lowest that can be heard. To silence the voice, use Mute Voice in the Voice "
                        "menu.");
  }
}

void VoiceCommands::mnuVoiceMute_Click() {
  // Not stored: every start begins unmuted. The check mark shows whether the voice is muted.
  m_.speech.VoiceMuted = !m_.speech.VoiceMuted;
  m_.os.toolkit.SetMenuChecked("mnuVoiceMute", m_.speech.VoiceMuted);
}

void VoiceCommands::mnuVoiceClearSapiVersion_Click() {
  // Reaches the settings file with the next write; the engine in use stays for this run.
  m_.speech.ForgetChosenSapiVersion();
  m_.prompts.SpokenMsgBox(
      "Next time you start Orvella, if you have both sapi 4 and sapi 5 then you will get to choose which version of "
      "Sapi to use.",
      box::kOk, "Orvella");
}

}  // namespace orv
