// The sound track of a small transcript, read back from its WAV file: each note sounds at
// its pitch from its time on, speech lies where the transcript puts it, and speech cut off
// by later speech stops there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "scenario/narration.h"
#include "scenario/recording.h"
#include "render/picture.h"
#include "render/sound_track.h"

namespace orv {
namespace {

using sim::Json;

constexpr double kPi = 3.14159265358979323846;

struct Wav {
  int rate = 0;
  int channels = 0;
  std::vector<float> mono;  // the channels' mean

  // Power at one frequency over [fromMs, toMs) (Goertzel), per sample.
  double PowerAt(double hz, double fromMs, double toMs) const {
    const auto a = static_cast<std::size_t>(fromMs * rate / 1000), b = static_cast<std::size_t>(toMs * rate / 1000);
    const double w = 2 * std::cos(2 * kPi * hz / rate);
    double s1 = 0, s2 = 0;
    for (std::size_t i = a; i < b && i < mono.size(); ++i) {
      const double s = mono[i] + w * s1 - s2;
      s2 = s1;
      s1 = s;
    }
    return (s1 * s1 + s2 * s2 - w * s1 * s2) / static_cast<double>(b - a) / static_cast<double>(b - a);
  }
  double RmsDb(double fromMs, double toMs) const {
    const auto a = static_cast<std::size_t>(fromMs * rate / 1000), b = static_cast<std::size_t>(toMs * rate / 1000);
    double sum = 0;
    for (std::size_t i = a; i < b && i < mono.size(); ++i) sum += mono[i] * mono[i];
    const double rms = std::sqrt(sum / static_cast<double>(b - a));
    return rms > 0 ? 20 * std::log10(rms) : -200;
  }
  // The time of the first sample louder than `level` at or after fromMs.
  double FirstSoundMs(double fromMs, float level = 0.002f) const {
    for (auto i = static_cast<std::size_t>(fromMs * rate / 1000); i < mono.size(); ++i) {
      if (std::fabs(mono[i]) > level) return static_cast<double>(i) * 1000.0 / rate;
    }
    return -1;
  }
};

Wav ReadWav(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Wav w;
  auto u16 = [&](std::size_t at) { return static_cast<int>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8); };
  auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16; };
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVEfmt ", 8) != 0) return w;
  if (u16(20) != 1 || u16(34) != 16 || std::memcmp(b.data() + 36, "data", 4) != 0) return w;
  w.channels = u16(22);
  w.rate = static_cast<int>(u32(24));
  const std::size_t frames = u32(40) / (2 * static_cast<std::size_t>(w.channels));
  for (std::size_t f = 0; f < frames && 44 + (f + 1) * 2 * w.channels <= b.size(); ++f) {
    double sum = 0;
    for (int c = 0; c < w.channels; ++c) sum += static_cast<std::int16_t>(u16(44 + (f * w.channels + c) * 2)) / 32768.0;
    w.mono.push_back(static_cast<float>(sum / w.channels));
  }
  return w;
}

Json Midi(double t, int status, int d1, int d2) {
  const std::uint32_t raw = static_cast<std::uint32_t>(status) | static_cast<std::uint32_t>(d1) << 8 |
                            static_cast<std::uint32_t>(d2) << 16;
  const int kind = status & 0xF0;
  Json e{{"t", t}, {"ev", "midi"}, {"kind", kind == 0x90 ? "note_on" : kind == 0x80 ? "note_off" : "program"},
         {"channel", status & 0x0F}, {"data1", d1}};
  if (kind != 0xC0) e["data2"] = d2;
  e["raw"] = raw;
  return e;
}

Json Speak(double t, const std::string& text, int flags) {
  return Json{{"t", t},         {"ev", "speech"}, {"engine", "sapi5"}, {"call", "Speak"}, {"text", text},
              {"flags", flags}, {"rate", 0},      {"volume", 100},     {"voice", "Microsoft Mary"}};
}

// A file of this test's own in the temporary folder: the tests run in parallel, and two
// builds' tests may run at once on one machine.
std::filesystem::path OwnTempFile(const std::string& name) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::filesystem::temp_directory_path() /
         ("orvella-" + std::string(test ? test->name() : "test") + "-" + std::to_string(::getpid()) + "-" + name);
}

const char* const kLongText = "This sentence goes on for a good while, far longer than half a second.";

// An organ (steady from its first instant) on the higher tone's channel plays A4 from 500
// to 900 ms; the event channel's note 231 reaches the synthesizer as 103 (its low seven
// bits) from 1200 to 1500 ms; a long text is spoken at 2500 ms, and (when `cut`) a blank
// with a purge silences it at 3000 ms.
std::vector<Json> Transcript(bool cut) {
  std::vector<Json> t{Midi(0, 0xCD, 16, 0), Midi(0, 0xCC, 16, 0),    Midi(500, 0x9D, 69, 100),
                      Midi(900, 0x8D, 69, 0), Midi(1200, 0x9C, 231, 110), Midi(1500, 0x8C, 231, 0),
                      Speak(2500, kLongText, 3)};
  if (cut) t.push_back(Speak(3000, " ", 3));
  t.push_back(Json{{"t", 3100.0}, {"ev", "run_end"}, {"process_running", true}});
  return t;
}

class SoundTrack : public ::testing::Test {
 protected:
  static Wav Render(bool cut, std::vector<sim::SpokenText>* speech = nullptr) {
    const auto r = sim::FromTranscript(Transcript(cut));
    render::SoundTrackOptions o;
    // The small sound font, as on a fresh machine.
    if (std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2")) o.soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    std::string error;
    auto track = render::RenderSoundTrack(r, o, error);
    EXPECT_TRUE(track) << error;
    if (!track) return {};
    if (speech) *speech = track->speech;
    const auto file = OwnTempFile("track-" + std::to_string(cut) + ".wav");
    EXPECT_TRUE(render::WriteWav(*track, file, error)) << error;
    Wav w = ReadWav(file);
    std::filesystem::remove(file);
    return w;
  }
};

TEST_F(SoundTrack, NotesSoundAtTheirPitchFromTheirTime) {
  const Wav w = Render(true);
  ASSERT_EQ(w.rate, 44100);
  ASSERT_EQ(w.channels, 2);
  // Nothing before the first note; the note within the synthesizer's block (64 samples)
  // of its time.
  const double onset = w.FirstSoundMs(0);
  EXPECT_GE(onset, 500.0);
  EXPECT_LT(onset, 503.0);
  struct Case {
    const char* what;
    double hz, otherHz, from, to;
  } cases[] = {{"A4 on the higher tone's channel", 440.0, 523.25, 520, 880},
               {"note 231 heard as 103 (G7)", 3135.96, 2793.83, 1220, 1480}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const double at = w.PowerAt(c.hz, c.from, c.to);
    EXPECT_GT(at, 100 * w.PowerAt(c.otherHz, c.from, c.to));  // at its pitch, not beside it
    EXPECT_GT(at, 100 * w.PowerAt(c.hz, c.from - 400, c.from - 100));  // from its time, not before
  }
}

TEST_F(SoundTrack, SpeechLiesWhereTheTranscriptSaysAndACutOffIsCut) {
  std::vector<sim::SpokenText> speech;
  const Wav cut = Render(true, &speech);
  const Wav whole = Render(false);
  ASSERT_EQ(speech.size(), 1u);
  EXPECT_DOUBLE_EQ(speech[0].start, 2500);
  EXPECT_DOUBLE_EQ(speech[0].heardUntil, 3000);
  EXPECT_GT(speech[0].end, 4500);  // the text would go on for seconds
  // Silence (the tones' tails long gone) until the voice begins at its call.
  EXPECT_LT(cut.RmsDb(2300, 2495), -60);
  const double begins = cut.FirstSoundMs(2300, 0.01f);
  EXPECT_GE(begins, 2500.0);
  EXPECT_LT(begins, 2530.0);
  EXPECT_GT(cut.RmsDb(2550, 2990), -35);
  // Cut at the purge; said to its end without it.
  EXPECT_LT(cut.RmsDb(3010, 4400), -70);
  EXPECT_GT(whole.RmsDb(3010, 4400), -35);
}

TEST_F(SoundTrack, DrawsThePicture) {
  const auto r = sim::FromTranscript(Transcript(true));
  const auto file = OwnTempFile("picture.png");
  std::string error;
  ASSERT_TRUE(render::DrawPicture(r, sim::SpeechTimeline(r), file, error)) << error;
  std::ifstream in(file, std::ios::binary);
  char head[24] = {};
  in.read(head, sizeof head);
  std::filesystem::remove(file);
  EXPECT_EQ(std::string(head + 1, 3), "PNG");
  // The width from the header, big-endian at byte 16.
  const auto width = static_cast<unsigned char>(head[18]) << 8 | static_cast<unsigned char>(head[19]);
  EXPECT_EQ(width, 1600);
}

// The demo as the README promises it: each text listed under "What you will hear" is said
// to its end, with the voice sounding over it in demo.wav, and the picture ends where the
// sound track does.
TEST_F(SoundTrack, TheDemoSaysEachPromisedTextWhole) {
  std::ifstream in(std::string(ORVELLA_SOURCE_DIR) + "/scenarios/demo.json");
  ASSERT_TRUE(in);
  const auto r = sim::WatchScenario(Json::parse(in, nullptr, true, true));
  render::SoundTrackOptions o;
  if (std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2")) o.soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  std::string error;
  const auto track = render::RenderSoundTrack(r, o, error);
  ASSERT_TRUE(track) << error;
  const auto file = OwnTempFile("demo.wav");
  ASSERT_TRUE(render::WriteWav(*track, file, error)) << error;
  const Wav wav = ReadWav(file);
  std::filesystem::remove(file);
  EXPECT_NEAR(track->Seconds() * 1000, render::HeardLength(r, track->speech), 1.0);
  for (const char* promised : {"Orvella is running. Hit F1 any time for help.", "Recycle Bin", "File menu", "Apples",
                               "Buy fresh bread at the corner bakery", "Save button", "It is a push button.",
                               "Orvella is ending. Goodbye."}) {
    SCOPED_TRACE(promised);
    const sim::SpokenText* said = nullptr;
    for (const auto& s : track->speech) {
      if (sim::AsHeard(s.text) == promised && !said) said = &s;
    }
    ASSERT_NE(said, nullptr);
    EXPECT_FALSE(said->Cut()) << "cut off at " << said->heardUntil << " ms, " << said->end - said->heardUntil
                              << " ms before its end";
    EXPECT_GT(said->end - said->start, 200.0);
    // The voice is heard over its first and its last part.
    const double third = (said->end - said->start) / 3;
    EXPECT_GT(wav.RmsDb(said->start, said->start + third), -40);
    EXPECT_GT(wav.RmsDb(said->end - third, said->end), -40);
  }
}

}  // namespace
}  // namespace orv
