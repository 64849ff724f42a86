#include "tones/instrument_presets.h"

#include "core/mouse.h"
#include "tones/midi_output.h"
#include "tones/position_melody.h"

namespace orv {

std::optional<InstrumentPresetPrograms> PresetPrograms(std::int32_t preset) {
  // General MIDI programs counted from 0.
  static constexpr InstrumentPresetPrograms kPresets[8] = {
      {50, 50},  // SynthStrings 1, SynthStrings 1
      {32, 72},  // Acoustic Bass, Piccolo
      {35, 44},  // Fretless Bass, Tremolo Strings
      {63, 48},  // SynthBrass 2, String Ensemble 1
      {35, 25},  // Fretless Bass, Acoustic Guitar (steel)
      {25, 45},  // Acoustic Guitar (steel), Pizzicato Strings
      {71, 75},  // Clarinet, Pan Flute
      {71, 77},  // Clarinet, Shakuhachi
  };
  if (preset < 1 || preset > 8) return std::nullopt;
  return kPresets[preset - 1];
}

bool ApplyInstrumentPreset(Mouse& m, std::int32_t preset) {
  const auto programs = PresetPrograms(preset);
  if (!programs) return false;
  m.midi.SetChannelProgram(kVerticalChannel, programs->vertical);
  m.midi.SetChannelProgram(kHorizontalChannel, programs->horizontal);
  m.melody.InstrumentPreset = preset;
  return true;
}

}  // namespace orv
