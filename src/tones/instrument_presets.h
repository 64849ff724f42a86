// The eight instrument presets of the position tones.
#pragma once

#include <cstdint>
#include <optional>

namespace orv {

class Mouse;

struct InstrumentPresetPrograms {
  std::int32_t vertical;    // channel 14, the lower tone
  std::int32_t horizontal;  // channel 13, the higher tone
};

// The programs of preset 1 to 8; nullopt for any other number.
std::optional<InstrumentPresetPrograms> PresetPrograms(std::int32_t preset);

// Sets channel 14's program, then channel 13's, then InstrumentPreset. Returns false (and
// changes nothing) for a number outside 1 to 8.
bool ApplyInstrumentPreset(Mouse& m, std::int32_t preset);

}  // namespace orv
