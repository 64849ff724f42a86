#include "platform/linux/pure/speech_scales.h"

#include <algorithm>

namespace orv::lin {

int SpeechdRateForProgramRate(int rate) { return std::clamp(rate, -10, 10) * 10; }

int SpeechdRateForSpeedPercent(int percent) { return std::clamp(percent, 0, 100) * 2 - 100; }

int SpeechdVolumeForPercent(int percent) { return std::clamp(percent, 0, 100) - 100; }

std::optional<VoiceType> VoiceTypeForSelection(int selection) {
  switch (selection) {
    case 0: return VoiceType::Female1;
    case 1: return VoiceType::Male1;
    case 2: return VoiceType::Male2;
    default: return std::nullopt;
  }
}

}  // namespace orv::lin
