// The voice commands of the Voice menu and the voice buttons: speed, voice, volume, mute
// and forgetting the remembered speech interface.
#pragma once

#include <cstdint>
#include <string>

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

  // The menu items that run a button's command.
  void mnuVoiceSlowDown_Click() { cmdSlowDownVoice_Click(); }
  void mnuVoiceSpeedUp_Click() { cmdSpeedUpVoice_Click(); }
  void mnuVoiceMary_Click() { cmdVoiceMary_Click(); }
  void mnuVoiceMike_Click() { cmdVoiceMike_Click(); }
  void mnuVoiceSam_Click() { cmdVoiceSam_Click(); }

 private:
  // One speed step (-1/+1 rate under SAPI 5, -12/+12 speed under SAPI 4), kept within the
  // engine's bounds, then announced and stored.
  void ChangeSpeed(bool faster);
  // Selects a voice keeping the speed, announces it and stores it.
  void UseVoice(std::int32_t sapi5Index, std::int32_t sapi4Selection, const std::string& name);
  Mouse& m_;
};

}  // namespace orv
