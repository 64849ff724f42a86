#include "tones/tone_commands.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: the tone commands land with the settings and commands work.
void ToneCommands::cmdMouseInstrumentPreset_Click() {}
void ToneCommands::cmdChangeMouseMelodyFormat_Click() {}
void ToneCommands::ChangeHorizontalInstrument() {}
void ToneCommands::ChangeVerticalInstrument() {}
void ToneCommands::mnuMidiHorizVolume_Click() {}
void ToneCommands::mnuMidiVertVolume_Click() {}
void ToneCommands::mnuMidiDingVolume_Click() {}
void ToneCommands::mnuMidiKeyboardScaling_Click() {}

}  // namespace orv
