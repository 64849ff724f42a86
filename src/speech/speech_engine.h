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

class SpeechEngine {
 public:
  explicit SpeechEngine(Mouse& m) : m_(m) {}

  // The marker that no screen text equals: the next SpeakIfNew speaks whatever it is given.
  static constexpr const char* kMarker = "~!@#$";

  // SpeechVoice: the engine in use, the one matching SapiVersion.
  std::unique_ptr<Sapi5Voice> Sapi5;
  std::unique_ptr<Sapi4Control> Sapi4;
  std::int32_t SapiVersion = 0;
  std::int32_t ChosenSapiVersion = 0;
  std::int32_t VoiceSelection = 0;
  std::int32_t VoiceVolume = 0;
  bool VoiceMuted = false;
  std::string LastSpokenText;
  std::int32_t MaryVoiceIndex = 0;
  std::int32_t MikeVoiceIndex = 0;
  std::int32_t SamVoiceIndex = 0;

  // Speaks a text from the screen unless it was just said; `text` receives the rewritten
  // text.
  void SpeakIfNew(std::string& text);
  void SpeakIfNew(std::string&& text) { SpeakIfNew(text); }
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
  Mouse& m_;
};

}  // namespace orv
