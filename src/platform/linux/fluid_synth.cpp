#include "platform/linux/fluid_synth.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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

// The output stream is open only while something sounds: a second after the last note has
// died away it is closed (the sound server then has nothing to mix and the synthesizer's
// audio thread ends), and the next note opens it again. At rest nothing runs.
class FluidSynthesizer final : public Synthesizer {
 public:
  FluidSynthesizer(fluid_settings_t* settings, fluid_synth_t* synth, fluid_audio_driver_t* driver)
      : settings_(settings), synth_(synth), driver_(driver), lastSound_(Clock::now()) {
    watcher_ = std::thread([this] { Watch(); });
  }
  ~FluidSynthesizer() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    watcher_.join();
    if (driver_) delete_fluid_audio_driver(driver_);
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }

  bool Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
    const MidiAction a = DecodeShortMessage(status, data1, data2);
    if (a.kind == MidiKind::NoteOn && a.data2 > 0) Sounding();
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

  bool Streaming() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return driver_ != nullptr;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kQuietBeforeClosing{1000};
  static constexpr std::chrono::milliseconds kLookEvery{250};

  // A note is about to start: the stream opens first, so that the note is heard from its start.
  void Sounding() {
    bool opened = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lastSound_ = Clock::now();
      if (!driver_) {
        driver_ = new_fluid_audio_driver(settings_, synth_);
        opened = driver_ != nullptr;
      }
    }
    if (opened) changed_.notify_all();
  }

  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ending_) {
      if (!driver_) {
        changed_.wait(lock);  // no stream, nothing to look at until a note opens one
        continue;
      }
      changed_.wait_for(lock, kLookEvery);
      if (ending_ || !driver_) continue;
      if (fluid_synth_get_active_voice_count(synth_) > 0) {
        lastSound_ = Clock::now();
      } else if (Clock::now() - lastSound_ >= kQuietBeforeClosing) {
        delete_fluid_audio_driver(driver_);
        driver_ = nullptr;
      }
    }
  }

  fluid_settings_t* settings_;
  fluid_synth_t* synth_;
  std::mutex mutex_;
  std::condition_variable changed_;
  fluid_audio_driver_t* driver_;  // nullptr while the stream is closed
  Clock::time_point lastSound_;
  bool ending_ = false;
  std::thread watcher_;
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
    result.userWords = "Orvella cannot play its tones, because no sound font is installed. Install the package "
                       "timgm6mb-soundfont, then start Orvella again.";
    return result;
  }
  if (!FileExists(*font)) {
    result.error = "the sound font " + *font + " does not exist";
    result.userWords = "Orvella cannot play its tones, because the sound font " + *font +
                       " does not exist. Start Orvella without the sound font option, or name a sound font that is there.";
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
    result.userWords = "Orvella cannot play its tones, because the sound font " + *font +
                       " cannot be read. Install the package timgm6mb-soundfont again, then start Orvella again.";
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
    result.userWords = "Orvella cannot play its tones, because no sound output can be opened. Check that the sound "
                       "server runs and that sound works, then start Orvella again.";
    return result;
  }
  result.soundFont = *font;
  result.synth = std::make_unique<FluidSynthesizer>(settings, synth, driver);
  result.startMilliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return result;
}

}  // namespace orv::lin
