#include "tones/tone_commands.h"

#include <algorithm>
#include <cmath>

#include "core/mouse.h"
#include "settings/settings_file.h"
#include "speech/spoken_prompts.h"
#include "text/text.h"
#include "tones/instrument_presets.h"
#include "tones/midi_output.h"
#include "tones/position_melody.h"

namespace orv {

namespace {
constexpr const char* kLineBreak = "\r\n";

std::string Decimal(double v) { return text::FormatNumber(v); }

// The number at the start of an answer, rounded half to even; nullopt when there is none
// that fits.
std::optional<std::int32_t> Rounded(const std::string& answer) {
  return text::RoundToInt32(text::LeadingNumber(answer));
}
}  // namespace

template <typename Ask>
void ToneCommands::WithDeviceClosed(Ask ask) {
  m_.SetTimer1(false);
  m_.midi.StopChannelNote(kHorizontalChannel);
  m_.midi.StopChannelNote(kVerticalChannel);
  m_.midi.CloseMidiDevice();
  ask();
  m_.settings.WriteSettings();
  // Opened whatever the Midi On/Off switch says: the position tones sound again, the event
  // sounds follow the switch.
  m_.midi.OpenMidiDevice();
  m_.SetTimer1(true);
}

void ToneCommands::cmdMouseInstrumentPreset_Click() {
  WithDeviceClosed([&] {
    const std::string current = Decimal(m_.melody.InstrumentPreset);
    const std::string answer = m_.prompts.SpokenInputBox("Please select a Mouse Instument Preset (1 thru 8)",
                                                         "The Present Preset Number is " + current, current);
    if (auto preset = Rounded(answer)) ApplyInstrumentPreset(m_, *preset);  // other numbers change nothing
  });
}

void ToneCommands::cmdChangeMouseMelodyFormat_Click() {
  WithDeviceClosed([&] {
    const std::string current = Decimal(static_cast<double>(m_.melody.MelodyFormat) + 1);
    const std::string prompt = std::string("Please select a Mouse Melody Format (1 thru 4)") + kLineBreak + kLineBreak +
                               "1 = Two Tone Chromatic" + kLineBreak + "2 = Two Tone Scales" + kLineBreak +
                               "3 = One Tone Chromatic" + kLineBreak + "4 = One Tone Scales";
    const std::string answer = m_.prompts.SpokenInputBox(prompt, "The Present Preset Number is " + current, current);
    // The format number is truncated, not rounded: 2.9 is format 2.
    if (auto format = text::TruncateToInt32(text::LeadingNumber(answer)); format && *format >= 1 && *format <= 4) {
      m_.melody.MelodyFormat = *format - 1;
    }
  });
}

void ToneCommands::ChangeInstrument(int channel, const std::string& title, const std::string& prompt) {
  WithDeviceClosed([&] {
    const std::string answer = m_.prompts.SpokenInputBox(prompt, title, Decimal(m_.midi.Program[channel]));
    // Program 0 cannot be chosen here; numbers above 255 are ignored by the channel but
    // still leave the preset.
    if (auto program = Rounded(answer); program && *program > 0) {
      m_.midi.SetChannelProgram(channel, *program);
      m_.melody.LeavePreset();
    }
  });
}

void ToneCommands::ChangeHorizontalInstrument() {
  ChangeInstrument(kHorizontalChannel, "Change Mouse Horizontal Instrument Dialog",
                   std::string("Please enter new horizontal instrument number") + kLineBreak + kLineBreak +
                       "(This is for the higher sounding tone)");
}

void ToneCommands::ChangeVerticalInstrument() {
  ChangeInstrument(kVerticalChannel, "Change Mouse Vertical Instrument Dialog",
                   std::string("Please enter new vertical instrument number") + kLineBreak + kLineBreak +
                       "(This is for the lower sounding tone)");
}

std::int32_t ToneCommands::AskPercent(const std::string& prompt, const std::string& current) {
  m_.midi.StopChannelNote(kHorizontalChannel);
  m_.midi.StopChannelNote(kVerticalChannel);
  const std::string answer = m_.prompts.SpokenInputBox(prompt, "InputBox", current);
  const double number = text::LeadingNumber(answer);
  // An answer without a number is taken only when it holds a 0 somewhere ("x0" means 0).
  if (number == 0 && !text::Contains(answer, "0")) return -1;
  // Limited first, so that a huge number becomes 100 rather than failing to round.
  return text::RoundToInt32(std::clamp(number, 0.0, 100.0)).value_or(-1);
}

void ToneCommands::AskVolume(const std::string& name, std::int32_t& field) {
  const std::string current = Decimal(field);
  const std::int32_t value =
      AskPercent(name + " is now " + current + " percent.  Please enter the New value for " + name + ".", current);
  if (value < 0) return;
  field = value;
  m_.settings.WriteSettings();
}

void ToneCommands::mnuMidiHorizVolume_Click() { AskVolume("Horizontal Volume", m_.melody.HorizontalVolume); }
void ToneCommands::mnuMidiVertVolume_Click() { AskVolume("Vertical Volume", m_.melody.VerticalVolume); }
void ToneCommands::mnuMidiDingVolume_Click() { AskVolume("Ding Volume", DingVolume); }

void ToneCommands::mnuMidiKeyboardScaling_Click() {
  const std::string current = Decimal(KeyboardScalingPercent(m_.melody.KeyboardScaling));
  const std::int32_t value = AskPercent("Keyboard Scaling for Midi Note Volume is now " + current +
                                            " percent.  Please enter the New value for Keyboard Scaling.",
                                        current);
  if (value < 0) return;
  m_.melody.KeyboardScaling = static_cast<float>(value / 100.0);
  m_.settings.WriteSettings();
}

}  // namespace orv
