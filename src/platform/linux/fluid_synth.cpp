#include "platform/linux/fluid_synth.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include <chrono>
#include <mutex>

#include "platform/linux/pure/midi.h"

namespace orv::lin {

namespace {

// FluidSynth reports its errors through a log function, not through its results.
std::mutex logMutex;
std::string lastLogError;

void KeepError(int /*level*/, const char* message, void* /*data*/) {
  std::lock_guard<std::mutex> lock(logMutex);
  lastLogError = message ? message : "";
}

std::string TakeLogError() {
  std::lock_guard<std::mutex> lock(logMutex);
  std::string e;
  e.swap(lastLogError);
  return e;
}

void QuietLogs() {
  static std::once_flag once;
  std::call_once(once, [] {
    fluid_set_log_function(FLUID_PANIC, KeepError, nullptr);
    fluid_set_log_function(FLUID_ERR, KeepError, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  });
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

class FluidSynthesizer final : public Synthesizer {
 public:
  FluidSynthesizer(fluid_settings_t* settings, fluid_synth_t* synth, fluid_audio_driver_t* driver)
      : settings_(settings), synth_(synth), driver_(driver) {}
  ~FluidSynthesizer() override {
    delete_fluid_audio_driver(driver_);
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }

  bool Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
    const MidiAction a = DecodeShortMessage(status, data1, data2);
    switch (a.kind) {
      case MidiKind::NoteOn: return fluid_synth_noteon(synth_, a.channel, a.data1, a.data2) == FLUID_OK || a.data2 == 0;
      case MidiKind::NoteOff: fluid_synth_noteoff(synth_, a.channel, a.data1); return true;
      case MidiKind::KeyPressure: return fluid_synth_key_pressure(synth_, a.channel, a.data1, a.data2) == FLUID_OK;
      case MidiKind::Control: return fluid_synth_cc(synth_, a.channel, a.data1, a.data2) == FLUID_OK;
      case MidiKind::Program: return fluid_synth_program_change(synth_, a.channel, a.data1) == FLUID_OK;
      case MidiKind::ChannelPressure: return fluid_synth_channel_pressure(synth_, a.channel, a.data1) == FLUID_OK;
      case MidiKind::PitchBend: return fluid_synth_pitch_bend(synth_, a.channel, a.data1) == FLUID_OK;
      case MidiKind::None: return false;
    }
    return false;
  }

  void Silence() override { fluid_synth_all_notes_off(synth_, -1); }

 private:
  fluid_settings_t* settings_;
  fluid_synth_t* synth_;
  fluid_audio_driver_t* driver_;
};

}  // namespace

SynthStart Synthesizer::Start(const SynthOptions& options) {
  const auto t0 = std::chrono::steady_clock::now();
  QuietLogs();
  TakeLogError();
  SynthStart result;
  const auto font = ChooseSoundFont(options.soundFont, FileExists);
  if (!font) {
    result.error = "no General MIDI sound font is installed (timgm6mb-soundfont or fluid-soundfont-gm)";
    return result;
  }
  if (!FileExists(*font)) {
    result.error = "the sound font " + *font + " does not exist";
    return result;
  }
  fluid_settings_t* settings = new_fluid_settings();
  if (!settings) {
    result.error = "the synthesizer's settings could not be made";
    return result;
  }
  fluid_settings_setnum(settings, "synth.gain", options.gain);
  // The program plays at most three notes at once; a short queue keeps the tones close
  // behind the pointer.
  fluid_settings_setint(settings, "audio.period-size", 256);
  fluid_settings_setint(settings, "audio.periods", 4);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (!synth) {
    delete_fluid_settings(settings);
    result.error = "the synthesizer could not be made: " + TakeLogError();
    return result;
  }
  if (fluid_synth_sfload(synth, font->c_str(), 1) == FLUID_FAILED) {
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    result.error = "the sound font " + *font + " could not be loaded: " + TakeLogError();
    return result;
  }
  fluid_audio_driver_t* driver = nullptr;
  std::string tried;
  for (const auto& name : options.audioDrivers) {
    fluid_settings_setstr(settings, "audio.driver", name.c_str());
    driver = new_fluid_audio_driver(settings, synth);
    if (driver) {
      result.audioDriver = name;
      break;
    }
    const std::string why = TakeLogError();
    tried += (tried.empty() ? "" : "; ") + name + (why.empty() ? "" : " (" + why + ")");
  }
  if (!driver) {
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    result.error = "no audio output could be opened: " + tried;
    return result;
  }
  result.soundFont = *font;
  result.synth = std::make_unique<FluidSynthesizer>(settings, synth, driver);
  result.startMilliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return result;
}

}  // namespace orv::lin
