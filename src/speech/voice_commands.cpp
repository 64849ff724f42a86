#include "speech/voice_commands.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: the voice commands land with the settings and commands work.
void VoiceCommands::cmdSlowDownVoice_Click() {}
void VoiceCommands::cmdSpeedUpVoice_Click() {}
void VoiceCommands::cmdVoiceMary_Click() {}
void VoiceCommands::cmdVoiceMike_Click() {}
void VoiceCommands::cmdVoiceSam_Click() {}
void VoiceCommands::mnuVoiceVolume_Click() {}
void VoiceCommands::mnuVoiceMute_Click() {}
void VoiceCommands::mnuVoiceClearSapiVersion_Click() {}

}  // namespace orv
