// The voice commands of the Voice menu and the voice buttons.
#pragma once

namespace orv {

class Mouse;

class VoiceCommands {
 public:
  explicit VoiceCommands(Mouse& m) : m_(m) {}

  void cmdSlowDownVoice_Click();
  void cmdSpeedUpVoice_Click();
  void cmdVoiceMary_Click();
  void cmdVoiceMike_Click();
  void cmdVoiceSam_Click();
  void mnuVoiceVolume_Click();
  void mnuVoiceMute_Click();
  void mnuVoiceClearSapiVersion_Click();

 private:
  Mouse& m_;
};

}  // namespace orv
