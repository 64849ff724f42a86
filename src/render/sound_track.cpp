#include "render/sound_track.h"

#include <dlfcn.h>
#include <espeak-ng/speak_lib.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>

#include "text/text.h"

namespace orv::render {

namespace {

// The mix's parts, before they are added: the synthesizer sits below the voice, as a
// screen reader's sounds sit below its speech.
constexpr float kSynthGain = 0.7f;
constexpr float kVoiceGain = 1.0f;
// A cut-off voice fades out over this long instead of clicking.
constexpr double kCutFadeMs = 8;
// The synthesizer rings on this long after its last message.
constexpr double kReleaseMs = 1500;
// Below this a voice's sample counts as silence when its rendering is trimmed.
constexpr float kSilence = 0.004f;

double Db(double amplitude) { return amplitude > 1e-6 ? 20.0 * std::log10(amplitude) : -120.0; }

Level Measure(const std::vector<float>& l, const std::vector<float>& r) {
  Level level;
  double peak = 0, sum = 0;
  std::size_t sounding = 0;
  for (std::size_t i = 0; i < l.size(); ++i) {
    const double a = std::max(std::fabs(l[i]), std::fabs(r[i]));
    peak = std::max(peak, a);
    if (a > 1e-4) {
      sum += 0.5 * (static_cast<double>(l[i]) * l[i] + static_cast<double>(r[i]) * r[i]);
      ++sounding;
    }
  }
  level.peakDb = Db(peak);
  level.rmsDb = sounding ? Db(std::sqrt(sum / static_cast<double>(sounding))) : -120.0;
  return level;
}

// --- the voice ----------------------------------------------------------------------------

// What the random numbers are seeded with before anything that draws on them.
constexpr unsigned kRandomSeed = 1;

// The voice's breath and noise are random numbers. espeak-ng up to 1.51 draws them from the
// C library, which another library may have seeded from the clock (the sound server's client
// does, when it is asked); from 1.52 on it draws them from a generator of its own, which it
// seeds with the time of day, in seconds, when it starts, and which only
// espeak_ng_SetRandSeed seeds again. Both are seeded alike before every text, so that the same
// text sounds the same in every run, whatever the clock says. The function is looked up where
// the program runs, not where it was built: a build made against 1.51 may run with 1.52.
void SeedVoiceNoise() {
  std::srand(kRandomSeed);
  using SetRandSeed = int (*)(long);
  static const auto setRandSeed = reinterpret_cast<SetRandSeed>(dlsym(RTLD_DEFAULT, "espeak_ng_SetRandSeed"));
  if (setRandSeed) setRandSeed(kRandomSeed);
}

class Voice {
 public:
  static Voice* Get(std::string& error) {
    static std::unique_ptr<Voice> voice;
    static bool tried = false;
    if (!tried) {
      tried = true;
      const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
      if (rate > 0) {
        voice.reset(new Voice(rate));
        espeak_SetSynthCallback(&Voice::Collect);
      }
    }
    if (!voice) error = "espeak-ng cannot start (is espeak-ng-data installed?)";
    return voice.get();
  }

  // The text said at `wpm` words a minute, resampled to `sampleRate`, its leading and
  // trailing silence cut away (the voice begins when it is asked to).
  std::vector<float> Say(const std::string& text, int wpm, const std::string& variant, int sampleRate) {
    const auto key = std::make_tuple(text, wpm, variant);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    collected_.clear();
    espeak_SetVoiceByName(variant.c_str());
    espeak_SetParameter(espeakRATE, wpm, 0);
    espeak_SetParameter(espeakVOLUME, 100, 0);
    collecting_ = this;
    SeedVoiceNoise();
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
    collecting_ = nullptr;
    std::size_t first = 0, last = collected_.size();
    while (first < last && std::fabs(collected_[first]) < kSilence) ++first;
    while (last > first && std::fabs(collected_[last - 1]) < kSilence) --last;
    // espeak-ng's output carries a small offset from zero; a gentle high-pass (about 30 Hz)
    // takes it away.
    float previousIn = 0, previousOut = 0;
    for (std::size_t i = first; i < last; ++i) {
      const float x = collected_[i];
      previousOut = x - previousIn + 0.991f * previousOut;
      previousIn = x;
      collected_[i] = previousOut;
    }
    std::vector<float> out;
    if (last > first) {
      // Linear interpolation: the voice holds little above 5 kHz.
      const double step = static_cast<double>(rate_) / sampleRate;
      const auto n = static_cast<std::size_t>(static_cast<double>(last - first) / step);
      out.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        const double pos = static_cast<double>(first) + static_cast<double>(i) * step;
        const auto k = static_cast<std::size_t>(pos);
        const double f = pos - static_cast<double>(k);
        const float a = collected_[k];
        const float b = k + 1 < last ? collected_[k + 1] : 0.0f;
        out[i] = static_cast<float>(a + (b - a) * f);
      }
    }
    cache_[key] = out;
    return out;
  }

 private:
  explicit Voice(int rate) : rate_(rate) {}
  static int Collect(short* wav, int n, espeak_EVENT*) {
    if (wav && n > 0 && collecting_) {
      for (int i = 0; i < n; ++i) collecting_->collected_.push_back(static_cast<float>(wav[i]) / 32768.0f);
    }
    return 0;  // go on
  }
  static inline Voice* collecting_ = nullptr;
  int rate_;
  std::vector<float> collected_;
  std::map<std::tuple<std::string, int, std::string>, std::vector<float>> cache_;
};

// The espeak-ng voice for an engine's voice: the three classic voices as a woman's and two
// men's voices, anything else the default.
std::string VoiceVariant(const std::string& voice) {
  const auto v = text::ToLower(voice);
  if (text::Contains(v, "mary") || text::Contains(v, "gender=1") || v == "voice 1") return "en-us+f3";
  if (text::Contains(v, "mike") || v == "voice 2") return "en-us+m3";
  if (text::Contains(v, "sam") || v == "voice 0") return "en-us+m1";
  return "en-us";
}

// --- the synthesizer ------------------------------------------------------------------------

struct FluidDeleter {
  void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
  void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};

std::uint32_t RawMessage(const sim::Json& e) {
  if (e.contains("raw")) return e["raw"].get<std::uint32_t>();
  const auto kind = e.value("kind", std::string());
  const std::uint32_t status = (kind == "note_on" ? 0x90u : kind == "note_off" ? 0x80u : 0xC0u) |
                               (e.value("channel", 0u) & 0x0Fu);
  return status | (e.value("data1", 0u) & 0xFFu) << 8 | (e.value("data2", 0u) & 0xFFu) << 16;
}

// A short message as a byte-wise receiver takes it: data bytes keep their low seven bits.
void Play(fluid_synth_t* synth, std::uint32_t message) {
  const int status = static_cast<int>(message & 0xF0);
  const int channel = static_cast<int>(message & 0x0F);
  const int d1 = static_cast<int>((message >> 8) & 0x7F);
  const int d2 = static_cast<int>((message >> 16) & 0x7F);
  switch (status) {
    case 0x90: fluid_synth_noteon(synth, channel, d1, d2); break;  // velocity 0 ends the note
    case 0x80: fluid_synth_noteoff(synth, channel, d1); break;
    case 0xC0: fluid_synth_program_change(synth, channel, d1); break;
    case 0xB0: fluid_synth_cc(synth, channel, d1, d2); break;
    case 0xE0: fluid_synth_pitch_bend(synth, channel, d1 | d2 << 7); break;
    default: break;
  }
}

bool RenderMidi(const sim::Recording& r, const std::string& soundFont, int sampleRate, std::vector<float>& left,
                std::vector<float>& right, std::string& error) {
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  // Only the file driver: making settings otherwise starts every audio driver FluidSynth
  // knows, which asks the sound server (and makes the first track on a fresh machine come out
  // other than every later one). Nothing is played here.
  static const char* const kFileDriverOnly[] = {"file", nullptr};
  fluid_audio_driver_register(const_cast<const char**>(kFileDriverOnly));
  std::unique_ptr<fluid_settings_t, FluidDeleter> settings(new_fluid_settings());
  fluid_settings_setnum(settings.get(), "synth.sample-rate", sampleRate);
  fluid_settings_setnum(settings.get(), "synth.gain", kSynthGain);
  fluid_settings_setint(settings.get(), "synth.chorus.active", 0);
  fluid_settings_setint(settings.get(), "synth.cpu-cores", 1);
  std::srand(kRandomSeed);  // the synthesizer's dither, the same in every run
  std::unique_ptr<fluid_synth_t, FluidDeleter> synth(new_fluid_synth(settings.get()));
  if (!synth || fluid_synth_sfload(synth.get(), soundFont.c_str(), 1) == FLUID_FAILED) {
    error = "cannot load the sound font " + soundFont;
    return false;
  }
  std::vector<std::pair<double, std::uint32_t>> messages;
  for (std::size_t i = 0; i < r.events.size(); ++i) {
    if (r.events[i].value("ev", std::string()) == "midi") messages.emplace_back(r.at[i], RawMessage(r.events[i]));
  }
  std::stable_sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t done = 0;
  auto renderTo = [&](std::size_t sample) {
    sample = std::min(sample, left.size());
    if (sample <= done) return;
    const int n = static_cast<int>(sample - done);
    fluid_synth_write_float(synth.get(), n, left.data() + done, 0, 1, right.data() + done, 0, 1);
    done = sample;
  };
  for (const auto& [at, message] : messages) {
    renderTo(static_cast<std::size_t>(std::llround(at * sampleRate / 1000.0)));
    Play(synth.get(), message);
  }
  renderTo(left.size());
  return true;
}

}  // namespace

double HeardLength(const sim::Recording& r, const std::vector<sim::SpokenText>& speech) {
  double end = r.Length();
  for (std::size_t i = 0; i < r.events.size() && i < r.at.size(); ++i) {
    if (r.events[i].value("ev", std::string()) == "midi") end = std::max(end, r.at[i] + kReleaseMs);
  }
  for (const auto& s : speech) end = std::max(end, s.heardUntil);
  return end;
}

std::string DefaultSoundFont() {
  for (const char* f : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"}) {
    std::error_code ec;
    if (std::filesystem::exists(f, ec)) return f;
  }
  return "";
}

int VoiceWordsPerMinute(const sim::SpokenText& s) {
  // espeak-ng at 180 words a minute takes about the simulated engine's 59 ms a character
  // at rate 0; SAPI 5 rates go in steps of a tenth of a power of three.
  const double wpm = s.engine == "sapi4" ? s.speed * 180.0 / 170.0 : 180.0 * std::pow(3.0, s.rate / 10.0);
  return static_cast<int>(std::lround(std::clamp(wpm, 80.0, 450.0)));
}


std::optional<std::string> TrackLengthProblem(const sim::Recording& r, const std::vector<sim::SpokenText>& speech) {
  const double endMs = HeardLength(r, speech);
  if (endMs <= kMaxTrackMs) return std::nullopt;  // also false for a time that is no number
  char line[160];
  std::snprintf(line, sizeof line, "the recording lasts %.1f hours; a sound track is made of at most %.0f hour",
                endMs / 3'600'000.0, kMaxTrackMs / 3'600'000.0);
  return std::string(line);
}

std::optional<SoundTrack> RenderSoundTrack(const sim::Recording& r, const SoundTrackOptions& options,
                                           std::string& error) {
  SoundTrack track;
  track.sampleRate = options.sampleRate;
  track.soundFont = options.soundFont.empty() ? DefaultSoundFont() : options.soundFont;
  if (track.soundFont.empty()) {
    error = "no General MIDI sound font (install timgm6mb-soundfont, or name one with --sound-font)";
    return std::nullopt;
  }
  // The recording's own length first, before any text is said.
  if (auto problem = TrackLengthProblem(r, {})) {
    error = *problem;
    return std::nullopt;
  }
  Voice* voice = Voice::Get(error);
  if (!voice) return std::nullopt;
  const int sr = track.sampleRate;
  // What each text sounds like, and so how long it takes. A call that waits for its text
  // returned, on the simulated desktop's clock, after the engine's own speaking time: a
  // longer rendering is said faster to fit, so that it ends when the program went on.
  std::map<std::size_t, std::vector<float>> said;
  auto saying = [&](const sim::SpokenText& s) -> const std::vector<float>& {
    auto it = said.find(s.event);
    if (it != said.end()) return it->second;
    const auto variant = VoiceVariant(s.voice);
    int wpm = VoiceWordsPerMinute(s);
    auto samples = voice->Say(s.text, wpm, variant, sr);
    const double model = sim::SimulatedSpeakingTime(s);
    for (int attempt = 0; attempt < 3 && r.simulated && s.waits && wpm < 450; ++attempt) {
      const double ms = static_cast<double>(samples.size()) * 1000.0 / sr;
      if (ms <= model) break;
      wpm = std::min(450, static_cast<int>(std::ceil(wpm * ms / model * 1.02)));
      samples = voice->Say(s.text, wpm, variant, sr);
    }
    return said.emplace(s.event, std::move(samples)).first->second;
  };
  track.speech = sim::SpeechTimeline(
      r, [&](const sim::SpokenText& s) { return static_cast<double>(saying(s).size()) * 1000.0 / sr; });

  bool anyMidi = false;
  for (std::size_t i = 0; i < r.events.size(); ++i) {
    if (r.events[i].value("ev", std::string()) == "midi") anyMidi = true;
  }
  // The voice's own lengths may carry the end further than the simulated engine's did.
  if (auto problem = TrackLengthProblem(r, track.speech)) {
    error = *problem;
    return std::nullopt;
  }
  const double endMs = HeardLength(r, track.speech);
  const auto length = static_cast<std::size_t>(std::ceil(endMs * sr / 1000.0));

  std::vector<float> synthL(length, 0.0f), synthR(length, 0.0f);
  if (anyMidi && !RenderMidi(r, track.soundFont, sr, synthL, synthR, error)) return std::nullopt;

  std::vector<float> speech(length, 0.0f);
  const auto fade = static_cast<std::size_t>(kCutFadeMs * sr / 1000.0);
  for (const auto& s : track.speech) {
    if (s.NeverHeard()) continue;
    const auto& samples = said.at(s.event);
    const auto start = static_cast<std::size_t>(std::llround(s.start * sr / 1000.0));
    const auto until = std::min<std::size_t>(samples.size(), static_cast<std::size_t>(std::llround((s.heardUntil - s.start) * sr / 1000.0)));
    const float gain = kVoiceGain * static_cast<float>(std::clamp(s.volume, 0, 100)) / 100.0f;
    for (std::size_t k = 0; k < until && start + k < length; ++k) {
      float g = gain;
      if (s.Cut() && until - k <= fade) g *= static_cast<float>(until - k) / static_cast<float>(fade);
      speech[start + k] += samples[k] * g;
    }
  }

  track.tones = Measure(synthL, synthR);
  track.voice = Measure(speech, speech);
  track.left.resize(length);
  track.right.resize(length);
  float peak = 0;
  for (std::size_t i = 0; i < length; ++i) {
    track.left[i] = synthL[i] + speech[i];
    track.right[i] = synthR[i] + speech[i];
    peak = std::max({peak, std::fabs(track.left[i]), std::fabs(track.right[i])});
  }
  // Never beyond full scale: the whole track is turned down when a moment would clip.
  constexpr float kCeiling = 0.944f;  // -0.5 dB
  if (peak > kCeiling) {
    const float g = kCeiling / peak;
    for (std::size_t i = 0; i < length; ++i) {
      track.left[i] *= g;
      track.right[i] *= g;
    }
  }
  track.mix = Measure(track.left, track.right);
  return track;
}

bool WriteWav(const SoundTrack& track, const std::filesystem::path& file, std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  const auto frames = static_cast<std::uint32_t>(track.left.size());
  const std::uint32_t dataBytes = frames * 4;
  auto u32 = [&](std::uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    out.write(b, 4);
  };
  auto u16 = [&](std::uint16_t v) {
    const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    out.write(b, 2);
  };
  out.write("RIFF", 4);
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(2);
  u32(static_cast<std::uint32_t>(track.sampleRate));
  u32(static_cast<std::uint32_t>(track.sampleRate) * 4);
  u16(4);
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  std::vector<char> bytes(dataBytes);
  auto sample = [](float v) {
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
  };
  for (std::uint32_t i = 0; i < frames; ++i) {
    const std::int16_t l = sample(track.left[i]), r = sample(track.right[i]);
    bytes[i * 4 + 0] = static_cast<char>(l & 0xFF);
    bytes[i * 4 + 1] = static_cast<char>((l >> 8) & 0xFF);
    bytes[i * 4 + 2] = static_cast<char>(r & 0xFF);
    bytes[i * 4 + 3] = static_cast<char>((r >> 8) & 0xFF);
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace orv::render
