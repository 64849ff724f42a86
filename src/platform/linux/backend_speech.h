// Speech: speech-dispatcher in the shape of the program's voice.
// Internal to the Linux backend (linux_platform.cpp puts the parts together).
#pragma once

#include "platform/linux/backend_shared.h"

namespace orv::lin::backend {

// --- speech --------------------------------------------------------------------------------

// The three voices the program chooses among, as speech-dispatcher's voice types.
struct VoiceChoice {
  const char* description;
  VoiceType type;
};
constexpr VoiceChoice kVoices[] = {
    {"Mary (speech-dispatcher female 1)", VoiceType::Female1},
    {"Mike (speech-dispatcher male 1)", VoiceType::Male1},
    {"Sam (speech-dispatcher male 2)", VoiceType::Male2},
};
constexpr int kAsync = 1;
constexpr int kPurge = 2;

inline std::optional<std::int32_t> RoundedInRange(double v, int lo, int hi) {
  if (!std::isfinite(v)) return std::nullopt;
  const double r = std::nearbyint(v);  // round half to even
  if (r < lo || r > hi) return std::nullopt;
  return static_cast<std::int32_t>(r);
}

class SpeechdEngineVoice final : public Sapi5Voice {
 public:
  SpeechdEngineVoice(Shared& s, std::unique_ptr<SpeechDispatcherVoice> voice, std::function<void()> pump)
      : s_(s), voice_(std::move(voice)), pump_(std::move(pump)) {
    s_.voice = this;
  }
  ~SpeechdEngineVoice() override {
    if (s_.voice == this) s_.voice = nullptr;
  }

  std::optional<std::int32_t> GetRate() override { return rate_; }
  bool SetRate(double rate) override {
    const auto r = RoundedInRange(rate, -10, 10);
    if (!r) return false;
    rate_ = *r;
    voice_->SetRate(SpeechdRateForProgramRate(rate_));
    Record("Rate", {{"value", rate_}});
    return true;
  }
  bool SetVolume(double volume) override {
    const auto v = RoundedInRange(volume, 0, 100);
    if (!v) return false;
    volume_ = *v;
    voice_->SetVolume(SpeechdVolumeForPercent(volume_));
    Record("Volume", {{"value", volume_}});
    return true;
  }
  bool Speak(const std::string& text, std::optional<std::int32_t> flags) override {
    const std::int32_t f = flags.value_or(0);
    Json extra{{"text", text}};
    if (flags) extra["flags"] = *flags;
    extra["rate"] = rate_;
    extra["volume"] = volume_;
    extra["voice"] = kVoices[voiceIndex_].description;
    Record("Speak", extra);
    const bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
    if (blank) {
      // Nothing to say: a purge silences what is being said.
      if (f & kPurge) voice_->Cancel();
      return true;
    }
    if (f & kAsync) return voice_->Speak(text).has_value();
    // speech-dispatcher now and then reports neither the end nor the cancelling of a text
    // that follows quickly on cancelled ones: the wait ends at the latest when the text would
    // surely have been said at the slowest rate, so that the program never stays frozen.
    const auto limit = std::chrono::milliseconds(3000 + 200 * static_cast<std::int64_t>(text.size()));
    return voice_->SpeakAndWait(text, pump_, limit);
  }
  std::optional<std::int32_t> VoiceCount() override { return static_cast<std::int32_t>(std::size(kVoices)); }
  std::optional<std::string> VoiceDescription(std::int32_t index) override {
    if (index < 0 || index >= static_cast<std::int32_t>(std::size(kVoices))) return std::nullopt;
    return std::string(kVoices[index].description);
  }
  bool SetVoice(std::int32_t index) override {
    if (index < 0 || index >= static_cast<std::int32_t>(std::size(kVoices))) return false;
    voiceIndex_ = index;
    voice_->SetVoiceType(kVoices[index].type);
    Record("Voice", {{"index", index}, {"description", kVoices[index].description}});
    return true;
  }

 private:
  void Record(const char* call, const Json& extra) {
    if (!s_.log.IsOpen()) return;
    Json e{{"ev", "speech"}, {"engine", "sapi5"}, {"call", call}};
    for (const auto& [k, v] : extra.items()) e[k] = v;
    s_.log.Record(e);
  }
  Shared& s_;
  std::unique_ptr<SpeechDispatcherVoice> voice_;
  std::function<void()> pump_;
  std::int32_t rate_ = 0;
  std::int32_t volume_ = 100;
  std::int32_t voiceIndex_ = 0;
};

class LinuxEngines final : public SpeechEngines {
 public:
  LinuxEngines(Shared& s, std::function<void()> pump) : s_(s), pump_(std::move(pump)) {}
  std::unique_ptr<Sapi5Voice> CreateSapi5Voice() override {
    SpeechOpen open = SpeechDispatcherVoice::Open("orvella");
    if (!open.voice) {
      s_.log.Record({{"ev", "speech_server"}, {"error", open.error}});
      std::fprintf(stderr, "orvella: %s\n", open.error.c_str());
      return nullptr;
    }
    return std::make_unique<SpeechdEngineVoice>(s_, std::move(open.voice), pump_);
  }
  // One speech server, one shape of engine.
  std::unique_ptr<Sapi4Control> CreateSapi4Control() override { return nullptr; }

 private:
  Shared& s_;
  std::function<void()> pump_;
};

}  // namespace orv::lin::backend
