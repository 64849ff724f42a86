#include "speech/speech_engine.h"

#include "core/mouse.h"
#include "explore/clicks.h"
#include "settings/settings_file.h"
#include "speech/spoken_prompts.h"
#include "speech/text_preparation.h"
#include "text/text.h"

namespace orv {

namespace {
constexpr std::int32_t kAsync = 1;
constexpr std::int32_t kPurge = 2;
constexpr int kSapi4PollMs = 10;
constexpr const char* kNoVoice = "I'm sorry but there is no voice that Orvella can use.";
constexpr const char* kFemaleVoice = "Mfg=Microsoft;Gender=1";
constexpr const char* kMaleVoice = "Mfg=Microsoft;Gender=0";
constexpr const char* kChoiceCancelled =
    "I will use S eigh P I 5 this time. I will ask you again the next time you start Orvella.";
}  // namespace

void SpeechEngine::SendText(const std::string& text) {
  if (VoiceMuted) return;
  if (SapiVersion == 5 && Sapi5) {
    Sapi5->Speak(" ", kAsync | kPurge);
    Sapi5->Speak(text, kAsync | kPurge);
  } else if (SapiVersion == 4 && Sapi4) {
    Sapi4->AudioReset();
    Sapi4->Speak(text);
  }
}

void SpeechEngine::SpeakIfNew(std::string& text, TextOrigin origin) {
  // The class words are computed on every call; only what was read from the clock itself
  // becomes a time.
  if (m_.prep.GetSpokenClassName() == "tray clock w class" && origin == TextOrigin::Screen) {
    text = ClockReading(text);
  }
  if (auto shift = m_.KeyDown(Key::Shift)) m_.ShiftDown = *shift;
  if (text == LastSpokenText) return;
  LastSpokenText = text;
  if (text::IsBlank(text)) return;  // a waiting prefix stays for the next text
  const std::string prepared = m_.prep.PrepareSpeechText(text);
  text = m_.prep.TakePrefix() + prepared;
  SendText(text);
}

void SpeechEngine::SpeakNow(const std::string& message) {
  // The caller may pass the click word's own field, which is emptied below.
  const std::string text = message;
  LastSpokenText = kMarker;
  if (text::IsBlank(text)) return;
  m_.clicks.DropWaitingWord();
  SendText(text);
}

void SpeechEngine::SpeakAndWait(const std::string& message) {
  const std::string text = message;
  LastSpokenText = kMarker;
  if (text.empty() || VoiceMuted) return;
  if (SapiVersion == 5 && Sapi5) {
    Sapi5->Speak(" ", kAsync | kPurge);
    Sapi5->Speak(text, kPurge);  // returns when the text has been said
    return;
  }
  if (SapiVersion != 4 || !Sapi4) return;
  const auto length = static_cast<std::int32_t>(text::Length(text));
  Sapi4->AudioReset();
  Sapi4->Speak(text);
  std::int32_t remembered = 0;
  int stalls = 0;
  while (true) {
    auto position = Sapi4->LastWordPosition();
    if (!position || *position <= 0 || *position >= length) break;
    std::int32_t p = remembered;
    if (auto now = Sapi4->LastWordPosition()) p = *now;
    if (p == remembered) {
      ++stalls;
    } else {
      stalls = 0;
    }
    if (stalls > 100) break;
    remembered = p;
    // Each poll lets messages run and waits a little for more, so that the stall limit
    // of 101 polls spans about a second: a long word is not taken for a stalled engine.
    m_.os.toolkit.WaitForMessages(kSapi4PollMs);
  }
}

void SpeechEngine::ChooseSpeechEngine() {
  Sapi5 = m_.os.engines.CreateSapi5Voice();
  if (Sapi5 && Sapi5->GetRate()) m_.Sapi5Available = true;
  Sapi4 = m_.os.engines.CreateSapi4Control();
  if (Sapi4 && Sapi4->GetSpeed()) m_.Sapi4Available = true;

  if (m_.Sapi5Available && m_.Sapi4Available) {
    m_.settings.ReadSapiSelection();
    // A remembered value the program does not know (a damaged line) remembers nothing.
    if (SapiVersion != 4 && SapiVersion != 5) SapiVersion = 0;
    ChosenSapiVersion = SapiVersion;
    if (SapiVersion == 0) AskSapiVersion();
  } else if (m_.Sapi5Available) {
    SapiVersion = 5;
  } else if (m_.Sapi4Available) {
    SapiVersion = 4;
  }

  if (SapiVersion == 4) {
    Sapi5.reset();
  } else if (SapiVersion == 5) {
    Sapi4.reset();
  } else {
    Sapi4.reset();
    m_.os.toolkit.MessageBox(kNoVoice, box::kOk, "Orvella");
    m_.os.toolkit.EndProcess();
  }
}

void SpeechEngine::AskSapiVersion() {
  int cancels = 0;
  while (SapiVersion != 4 && SapiVersion != 5) {
    if (cancels >= kChoiceCancels) {
      // The user wants out of the question: this run speaks through SAPI 5, and the next
      // start asks again.
      SapiVersion = 5;
      Sapi5->Speak(" ", kAsync | kPurge);
      Sapi5->Speak(kChoiceCancelled, std::nullopt);
      return;
    }
    Sapi5->SetRate(2);
    Sapi5->Speak(" ", kAsync | kPurge);
    Sapi5->Speak(
        "Pleez wait until I'm done saying this, then pleez select S eigh P I 4, or S eigh P I 5, by typing 4 "
        "or 5, and hit enter",
        std::nullopt);
    const std::string answer = m_.os.toolkit.InputBox("Please select SAPI4 or SAPI5 by typing 4 or 5 and hit enter",
                                                      "You have both versions present", "5");
    if (answer.empty()) ++cancels;
    SapiVersion = text::RoundToInt32(text::LeadingNumber(answer)).value_or(0);
  }
  ChosenSapiVersion = SapiVersion;
  m_.prompts.SpokenMsgBox(
      "I will remember this setting. To clear it so you can choose sapi version next time, select Clear "
      "Sapi version from the Voice menu.",
      box::kOk, "Orvella");
}

void SpeechEngine::ApplyVoiceSelection() {
  if (SapiVersion == 5 && Sapi5) {
    Sapi5->SetVoice(VoiceSelection);
  } else if (SapiVersion == 4 && Sapi4) {
    const char* description = VoiceSelection == 0                         ? kFemaleVoice
                              : (VoiceSelection == 1 || VoiceSelection == 2) ? kMaleVoice
                                                                             : nullptr;
    if (!description) return;
    if (auto mode = Sapi4->Find(description)) Sapi4->Select(*mode);
  }
}

void SpeechEngine::SetUpVoice() {
  if (SapiVersion == 5 && Sapi5) {
    const std::int32_t count = Sapi5->VoiceCount().value_or(0);
    for (std::int32_t i = 0; i < count; ++i) {
      auto description = Sapi5->VoiceDescription(i);
      if (!description) continue;
      const std::string lower = text::ToLower(*description);
      if (text::Contains(lower, "mike")) {
        MikeVoiceIndex = i;
      } else if (text::Contains(lower, "mary")) {
        MaryVoiceIndex = i;
      } else if (text::Contains(lower, "sam")) {
        SamVoiceIndex = i;
      }
    }
    ApplyVoiceSelection();
    Sapi5->SetRate(2);
    if (VoiceVolume == 0) VoiceVolume = 80;
    VoiceVolume = AudibleVolume(VoiceVolume);
    Sapi5->SetVolume(VoiceVolume);
  } else if (SapiVersion == 4) {
    ApplyVoiceSelection();
  }
}

void SpeechEngine::SetStartupRate() {
  if (SapiVersion == 5 && Sapi5) {
    Sapi5->SetRate(3);
  } else if (SapiVersion == 4 && Sapi4) {
    Sapi4->SetSpeed(240);
  }
}

std::optional<std::int32_t> SpeechEngine::GetSpeed() {
  if (SapiVersion == 5 && Sapi5) return Sapi5->GetRate();
  if (SapiVersion == 4 && Sapi4) return Sapi4->GetSpeed();
  return std::nullopt;
}

bool SpeechEngine::SetSpeed(double speed) {
  if (SapiVersion == 5 && Sapi5) return Sapi5->SetRate(speed);
  if (SapiVersion == 4 && Sapi4) return Sapi4->SetSpeed(speed);
  return false;
}

void SpeechEngine::Silence() {
  if (SapiVersion == 5 && Sapi5) {
    Sapi5->Speak(" ", std::nullopt);
  } else if (SapiVersion == 4 && Sapi4) {
    Sapi4->AudioReset();
  }
}

}  // namespace orv
