// The speech engine adapter: one SAPI 5 voice or one SAPI 4 control for the whole run, and
// the three ways of speaking.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace orv {

class Mouse;

// Where a text handed to SpeakIfNew comes from: read from the object under the pointer, or
// the program's own words. Only a text read from the task-bar clock becomes a clock reading.
enum class TextOrigin { Screen, Program };

class SpeechEngine {
 public:
  explicit SpeechEngine(Mouse& m) : m_(m) {}

  // The marker that no screen text equals: the next SpeakIfNew speaks whatever it is given.
  static constexpr const char* kMarker = "~!@#$";
  // The lowest voice volume the program sets, at start-up and by the Voice Volume command:
  // a voice set to 0 could never be heard again to undo it. Mute Voice silences it.
  static constexpr std::int32_t kAudibleVolume = 10;
  static std::int32_t AudibleVolume(std::int32_t volume) { return volume < kAudibleVolume ? kAudibleVolume : volume; }
  // Cancelled answers to the question which interface to use, after which SAPI 5 is taken.
  static constexpr int kChoiceCancels = 3;

  // SpeechVoice: the engine in use, the one matching SapiVersion.
  std::unique_ptr<Sapi5Voice> Sapi5;
  std::unique_ptr<Sapi4Control> Sapi4;
  std::int32_t SapiVersion = 0;
  // The interface the settings file remembers (4 or 5), or kNoChosenVersion.
  std::int32_t ChosenSapiVersion = 0;
  static constexpr std::int32_t kNoChosenVersion = 0;
  // The next start asks again which interface to use when both are there.
  void ForgetChosenSapiVersion() { ChosenSapiVersion = kNoChosenVersion; }
  std::int32_t VoiceSelection = 0;
  std::int32_t VoiceVolume = 0;
  bool VoiceMuted = false;
  std::string LastSpokenText;
  std::int32_t MaryVoiceIndex = 0;
  std::int32_t MikeVoiceIndex = 0;
  std::int32_t SamVoiceIndex = 0;

  // Speaks a text from the screen unless it was just said; `text` receives the rewritten
  // text.
  void SpeakIfNew(std::string& text, TextOrigin origin = TextOrigin::Screen);
  void SpeakIfNew(std::string&& text, TextOrigin origin = TextOrigin::Screen) { SpeakIfNew(text, origin); }
  void SpeakNow(const std::string& text);
  void SpeakAndWait(const std::string& text);

  void ChooseSpeechEngine();
  void SetUpVoice();
  void SetStartupRate();
  void ApplyVoiceSelection();

  // The engine's speed: SAPI 5 Rate or SAPI 4 Speed.
  std::optional<std::int32_t> GetSpeed();
  bool SetSpeed(double speed);
  // Silences the engine at teardown: a blank with the default flags, or AudioReset.
  void Silence();

 private:
  void SendText(const std::string& text);
  // Asks which interface to use until the answer is 4 or 5; after kChoiceCancels cancelled
  // boxes SAPI 5 is used for this run and nothing is remembered.
  void AskSapiVersion();
  Mouse& m_;
};

}  // namespace orv
