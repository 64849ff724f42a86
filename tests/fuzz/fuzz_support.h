// What the fuzz targets share: a simulated desktop that lives for the whole fuzzing run,
// a program on it ready to speak, and invariant checks that stop the run with a message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/program.h"
#include "scenario/run_description.h"
#include "scenario/runner.h"

namespace orv::fuzz {

// An invariant: when it does not hold, the input is a finding (libFuzzer keeps it).
#define ORV_FUZZ_CHECK(condition, ...)                                        \
  do {                                                                        \
    if (!(condition)) {                                                       \
      std::fprintf(stderr, "invariant broken: %s\n  ", #condition);           \
      std::fprintf(stderr, __VA_ARGS__);                                      \
      std::fprintf(stderr, "\n");                                             \
      std::abort();                                                           \
    }                                                                         \
  } while (0)

// One desktop for the whole run (its folder is removed when the process ends normally);
// each input starts from an empty transcript.
inline sim::SimSession& Session() {
  static sim::SimSession session;
  session.desk().transcript.clear();
  return session;
}

// A program on the desktop that has chosen its speech engine, as start-up leaves it.
inline std::unique_ptr<Mouse> ProgramWithEngine(sim::SimDesktop& desk, bool sapi4) {
  auto m = std::make_unique<Mouse>(desk.platform());
  if (sapi4) {
    desk.sapi4.present = true;
    m->speech.Sapi4 = desk.platform().engines.CreateSapi4Control();
    m->speech.SapiVersion = 4;
  } else {
    m->speech.Sapi5 = desk.platform().engines.CreateSapi5Voice();
    m->speech.SapiVersion = 5;
  }
  return m;
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::optional<std::string> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Whether the bytes are well-formed UTF-8: no stray continuation byte, no cut sequence, no
// overlong form, no surrogate, nothing beyond U+10FFFF.
inline bool IsUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    static const std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

}  // namespace orv::fuzz
