// The tone settings commands of the Midi menu and the two tone buttons.
//
// Every command asks through the spoken input box, applies a valid answer and writes the
// settings file. The instrument and format commands switch the poll timer off and close
// the MIDI device around their box; the volume and scaling commands leave both alone.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

class Mouse;

class ToneCommands {
 public:
  explicit ToneCommands(Mouse& m) : m_(m) {}

  // Percent 0-100; stored in the settings file only, no sound uses it.
  std::int32_t DingVolume = 0;

  void cmdMouseInstrumentPreset_Click();
  void cmdChangeMouseMelodyFormat_Click();
  void ChangeHorizontalInstrument();
  void ChangeVerticalInstrument();
  void mnuMidiHorizVolume_Click();
  void mnuMidiVertVolume_Click();
  void mnuMidiDingVolume_Click();
  void mnuMidiKeyboardScaling_Click();

  // The menu items that run a button's dialog or an instrument dialog.
  void mnuMidiMouseInstrumentPreset_Click() { cmdMouseInstrumentPreset_Click(); }
  void mnuMidiMouseMelodyFormat_Click() { cmdChangeMouseMelodyFormat_Click(); }
  void mnuMidiHorizInstrument_Click() { ChangeHorizontalInstrument(); }
  void mnuMidiVertInstrument_Click() { ChangeVerticalInstrument(); }

 private:
  // Timer off, tones stopped, device closed; `ask` runs; settings written, device opened,
  // timer on.
  template <typename Ask>
  void WithDeviceClosed(Ask ask);
  void ChangeInstrument(int channel, const std::string& title, const std::string& prompt);
  // Asks for a percentage; the accepted answer, rounded and limited to 0-100, or -1 when
  // the answer is not accepted.
  std::int32_t AskPercent(const std::string& prompt, const std::string& current);
  // "<name> is now N percent." and the rest of the question; stores and writes an accepted
  // answer.
  void AskVolume(const std::string& name, std::int32_t& field);
  Mouse& m_;
};

}  // namespace orv
