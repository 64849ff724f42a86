// The tone settings commands of the Midi menu and the two tone buttons.
#pragma once

#include <cstdint>

namespace orv {

class Mouse;

class ToneCommands {
 public:
  explicit ToneCommands(Mouse& m) : m_(m) {}

  std::int32_t DingVolume = 0;

  void cmdMouseInstrumentPreset_Click();
  void cmdChangeMouseMelodyFormat_Click();
  void ChangeHorizontalInstrument();
  void ChangeVerticalInstrument();
  void mnuMidiHorizVolume_Click();
  void mnuMidiVertVolume_Click();
  void mnuMidiDingVolume_Click();
  void mnuMidiKeyboardScaling_Click();

 private:
  Mouse& m_;
};

}  // namespace orv
