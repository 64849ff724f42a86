#include "platform/linux/pure/midi.h"

namespace orv::lin {

MidiAction DecodeShortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  MidiAction a;
  if (status < 0x80 || status >= 0xF0) return a;
  a.channel = status & 0x0F;
  a.data1 = data1 & 0x7F;
  a.data2 = data2 & 0x7F;
  switch (status & 0xF0) {
    case 0x80: a.kind = MidiKind::NoteOff; break;
    case 0x90: a.kind = MidiKind::NoteOn; break;
    case 0xA0: a.kind = MidiKind::KeyPressure; break;
    case 0xB0: a.kind = MidiKind::Control; break;
    case 0xC0: a.kind = MidiKind::Program; a.data2 = 0; break;
    case 0xD0: a.kind = MidiKind::ChannelPressure; a.data2 = 0; break;
    default:  // 0xE0: the least significant seven bits come first
      a.kind = MidiKind::PitchBend;
      a.data1 = (data1 & 0x7F) | ((data2 & 0x7F) << 7);
      a.data2 = 0;
      break;
  }
  return a;
}

const std::vector<std::string>& SoundFontCandidates() {
  static const std::vector<std::string> candidates = {
      "/usr/share/sounds/sf2/FluidR3_GM.sf2",
      "/usr/share/sounds/sf2/TimGM6mb.sf2",
      "/usr/share/sounds/sf2/default-GM.sf2",
      "/usr/share/sounds/sf3/default-GM.sf3",
  };
  return candidates;
}

std::optional<std::string> ChooseSoundFont(const std::string& chosen,
                                           const std::function<bool(const std::string&)>& exists) {
  if (!chosen.empty()) return chosen;
  for (const auto& path : SoundFontCandidates()) {
    if (exists(path)) return path;
  }
  return std::nullopt;
}

}  // namespace orv::lin
