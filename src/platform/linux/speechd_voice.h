// Speech through the session's speech-dispatcher.
//
// Real: libspeechd's connection to the session's server (at $SPEECHD_ADDRESS, or the
// default one, which libspeechd starts when none runs, as desktops do). Every text
// interrupts what this program was saying (a cancel of its own messages, then the text);
// speaking and waiting returns when speech-dispatcher reports the end of the text, or that it
// was cancelled (by a later text spoken from the caller's pump), while the caller's pump keeps
// its main loop running; rate, volume and the voice (by voice type or by the output module's
// voice name). A server that went away is reached again once, at the next text.
// Emulated: nothing. Lacks: index marks, sound icons, spelling mode (the program spells
// by itself).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/pure/speech_scales.h"

namespace orv::lin {

enum class SpeechEventKind { Begin, End, Cancel };

struct SpeechEvent {
  int messageId = 0;
  SpeechEventKind kind = SpeechEventKind::Begin;
  std::chrono::steady_clock::time_point when;
};

struct SynthesisVoice {
  std::string name;
  std::string language;
  std::string variant;
};

class SpeechDispatcherVoice;

struct SpeechOpen {
  std::unique_ptr<SpeechDispatcherVoice> voice;  // nullptr when no server could be reached
  std::string error;
};

class SpeechDispatcherVoice {
 public:
  static SpeechOpen Open(const std::string& clientName);
  virtual ~SpeechDispatcherVoice() = default;

  // Speaks the text, interrupting; the message's number, or nullopt when refused.
  virtual std::optional<int> Speak(const std::string& text) = 0;
  virtual bool Cancel() = 0;
  // Speaks the text, interrupting, and returns when it has been said or cancelled. `pump`
  // is called at least every 5 ms meanwhile. A server that never reports the end releases the
  // wait after `limit`. false when the text was refused.
  virtual bool SpeakAndWait(const std::string& text, const std::function<void()>& pump,
                            std::chrono::milliseconds limit) = 0;

  // speech-dispatcher's own scales, -100 to 100 (see pure/speech_scales.h for the program's).
  virtual bool SetRate(int rate) = 0;
  virtual bool SetVolume(int volume) = 0;
  virtual bool SetVoiceType(VoiceType type) = 0;
  virtual std::optional<std::vector<SynthesisVoice>> Voices() = 0;
  virtual bool SetSynthesisVoice(const std::string& name) = 0;

  // What speech-dispatcher reported since the last call, in order.
  virtual std::vector<SpeechEvent> TakeEvents() = 0;
};

}  // namespace orv::lin
