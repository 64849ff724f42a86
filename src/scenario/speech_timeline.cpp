#include "scenario/speech_timeline.h"

#include <algorithm>

#include "text/text.h"

namespace orv::sim {

double SimulatedSpeakingTime(const SpokenText& s) {
  const auto chars = static_cast<double>(text::Length(s.text));
  if (s.engine == "sapi4") return chars * SimDesktop::Sapi4MsPerChar(s.speed);
  return chars * SimDesktop::Sapi5MsPerChar(s.rate);
}

std::vector<SpokenText> SpeechTimeline(const Recording& r, const SpeakingTime& duration) {
  std::vector<SpokenText> out;
  // Texts still to be heard (being said, or queued behind it), as indices into `out`.
  std::vector<std::size_t> pending;
  double busyUntil = 0;
  auto silenceAt = [&](double t) {
    for (std::size_t i : pending) {
      auto& s = out[i];
      if (s.heardUntil > t) s.heardUntil = std::max(t, s.start);
    }
    pending.clear();
    busyUntil = t;
  };
  for (std::size_t i = 0; i < r.events.size(); ++i) {
    const auto& e = r.events[i];
    if (e.value("ev", std::string()) != "speech") continue;
    const double t = r.at[i];
    const auto engine = e.value("engine", std::string("sapi5"));
    const auto call = e.value("call", std::string());
    if (engine == "sapi4" && call == "AudioReset") {
      silenceAt(t);
      continue;
    }
    if (call != "Speak") continue;
    SpokenText s;
    s.event = i;
    s.calledAt = t;
    s.text = e.value("text", std::string());
    s.engine = engine;
    s.rate = e.value("rate", 0);
    s.speed = e.value("speed", 170);
    s.volume = e.value("volume", 100);
    if (e.contains("voice")) s.voice = e["voice"].is_string() ? e["voice"].get<std::string>() : e["voice"].dump();
    const int flags = e.contains("flags") && e["flags"].is_number() ? e["flags"].get<int>() : 0;
    s.waits = engine == "sapi5" && (flags & 1) == 0;
    // A SAPI 4 text replaces what is being said; SAPI 5 purges only when asked to.
    if (engine == "sapi4" || (flags & 2)) silenceAt(t);
    pending.erase(std::remove_if(pending.begin(), pending.end(), [&](std::size_t k) { return out[k].heardUntil <= t; }),
                  pending.end());
    if (text::IsBlank(s.text)) continue;
    s.start = std::max(t, busyUntil);
    s.end = s.start + std::max(duration(s), 0.0);
    s.heardUntil = s.end;
    busyUntil = s.end;
    pending.push_back(out.size());
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace orv::sim
