// orvella-sim: runs the program on the simulated desktop.
//
//   orvella-sim run SCENARIO.json [--narrate [--all]] [--ticks] [--wav FILE] [--png FILE] [--sound-font SF2]
//   orvella-sim render INPUT... [--wav FILE] [--png FILE] [--narrate [--all]] [--sound-font SF2]
//   orvella-sim say TEXT [--shift] [--class NAME]
//   orvella-sim class-words NAME [--shift]
//
// render: INPUT is a scenario (run and watched), a transcript of "run" (JSON Lines), the
// Linux program's --log file, the Wine journeys' call logs (sapi5.log, sapi4.log, midi.log)
// or a folder holding them. An input that cannot be read (a value of the wrong type, an
// impossible time, a sound track longer than an hour) is refused with one line on the
// standard error and exit status 2.
// --sound-font is spelled as the Linux program spells it; --soundfont is taken too.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "render/picture.h"
#include "render/sound_track.h"
#include "scenario/narration.h"
#include "scenario/recording.h"
#include "scenario/runner.h"
#include "scenario/speech_timeline.h"
#include "scenario/class_words.h"
#include "speech/text_preparation.h"

namespace {

int Usage() {
  std::cerr << "usage:\n"
               "  orvella-sim run SCENARIO.json [--narrate [--all]] [--ticks] [--wav FILE] [--png FILE]\n"
               "                                [--sound-font SF2]\n"
               "  orvella-sim render INPUT... [--wav FILE] [--png FILE] [--narrate [--all]] [--sound-font SF2]\n"
               "      INPUT: a scenario, a transcript (JSON Lines), the Wine doubles' logs or their folder\n"
               "  orvella-sim say TEXT [--shift] [--class NAME]\n"
               "  orvella-sim class-words NAME [--shift]\n";
  return 2;
}

struct Options {
  std::vector<std::string> inputs;
  bool narrate = false;
  bool all = false;
  bool ticks = false;
  std::string wav, png, soundFont;
  bool ok = true;
};

Options ReadOptions(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 < args.size()) {
        into = args[++i];
      } else {
        std::cerr << "orvella-sim: " << a << " needs a value\n";
        o.ok = false;
      }
    };
    if (a == "--narrate") {
      o.narrate = true;
    } else if (a == "--all") {
      o.all = true;
    } else if (a == "--ticks") {
      o.ticks = true;
    } else if (a == "--wav") {
      value(o.wav);
    } else if (a == "--png") {
      value(o.png);
    } else if (a == "--sound-font" || a == "--soundfont") {
      value(o.soundFont);
    } else if (a.rfind("--", 0) == 0) {
      std::cerr << "orvella-sim: unknown option " << a << "\n";
      o.ok = false;
    } else {
      o.inputs.push_back(a);
    }
  }
  return o;
}

// A scenario file (one JSON object, comments allowed); nullopt for anything else.
std::optional<orv::sim::Json> ReadScenario(const std::string& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot open " + file;
    return std::nullopt;
  }
  try {
    return orv::sim::Json::parse(in, nullptr, true, true);
  } catch (const std::exception& e) {
    error = file + " is not valid JSON: " + e.what();
    return std::nullopt;
  }
}

bool HasErrors(const orv::sim::Recording& r) {
  for (const auto& e : r.events) {
    if (e.value("ev", std::string()) == "error") return true;
  }
  return false;
}

// Sound track, picture and narration of a recording, as the options ask.
int Present(const orv::sim::Recording& r, const Options& o) {
  std::vector<orv::sim::SpokenText> speech;
  std::optional<orv::render::SoundTrack> track;
  if (!o.wav.empty() || !o.png.empty()) {
    std::string error;
    // A recording too long for a sound track is refused before anything is rendered.
    if (auto problem = orv::render::TrackLengthProblem(r, orv::sim::SpeechTimeline(r))) {
      std::cerr << "orvella-sim: " << *problem << "\n";
      return 2;
    }
    orv::render::SoundTrackOptions so;
    so.soundFont = o.soundFont;
    track = orv::render::RenderSoundTrack(r, so, error);
    if (!track) {
      std::cerr << "orvella-sim: " << error << "\n";
      return 1;
    }
    speech = track->speech;
    if (!o.wav.empty() && !orv::render::WriteWav(*track, o.wav, error)) {
      std::cerr << "orvella-sim: " << error << "\n";
      return 1;
    }
    if (!o.png.empty() && !orv::render::DrawPicture(r, speech, o.png, error)) {
      std::cerr << "orvella-sim: " << error << "\n";
      return 1;
    }
  } else {
    speech = orv::sim::SpeechTimeline(r);
  }
  if (o.narrate) {
    orv::sim::NarrationOptions no;
    no.all = o.all;
    for (const auto& l : orv::sim::NarrationLegend(r, no)) std::cout << l << "\n";
    for (const auto& l : orv::sim::Narrate(r, speech, no)) std::cout << l << "\n";
  }
  if (track) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "%.2f s, 44.1 kHz stereo; loudest moment %.1f dBFS; tones %.1f dBFS at their loudest, %.1f on "
                  "average; speech %.1f and %.1f",
                  track->Seconds(), track->mix.peakDb, track->tones.peakDb, track->tones.rmsDb, track->voice.peakDb,
                  track->voice.rmsDb);
    if (o.narrate) std::cout << "\n";
    if (!o.wav.empty()) std::cout << "The sound track: " << o.wav << " (" << line << ")\n";
    if (!o.png.empty()) std::cout << "The picture: " << o.png << "\n";
  }
  return HasErrors(r) ? 3 : 0;
}

// A scenario that cannot be run is refused with one line on the standard error and exit
// status 2: nothing of it runs and nothing is printed on the standard output.
int Refused(const std::string& file, const orv::sim::ScenarioError& e) {
  std::cerr << "orvella-sim: " << file << ": " << e.what() << "\n";
  return 2;
}

int Run(const std::vector<std::string>& args) {
  const Options o = ReadOptions(args);
  if (!o.ok || o.inputs.size() != 1) return Usage();
  std::string error;
  const auto scenario = ReadScenario(o.inputs[0], error);
  if (!scenario) {
    std::cerr << "orvella-sim: " << error << "\n";
    return 2;
  }
  std::vector<orv::sim::Json> transcript;
  try {
    if (o.narrate || !o.wav.empty() || !o.png.empty()) {
      return Present(orv::sim::WatchScenario(*scenario, o.inputs[0]), o);
    }
    transcript = orv::sim::RunScenario(*scenario, {}, o.ticks);
  } catch (const orv::sim::ScenarioError& e) {
    return Refused(o.inputs[0], e);
  }
  bool errors = false;
  for (const auto& e : transcript) {
    if (e.value("ev", std::string()) == "error") errors = true;
    std::cout << e.dump() << "\n";
  }
  return errors ? 3 : 0;
}

// A file's whole content; nullopt when it cannot be read.
std::optional<std::string> Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int Render(const std::vector<std::string>& args) {
  const Options o = ReadOptions(args);
  if (!o.ok || o.inputs.empty() || (o.wav.empty() && o.png.empty() && !o.narrate)) return Usage();
  std::string error;
  // A single scenario is run and watched; recorded lines (a transcript, a Linux log, the
  // doubles' logs, or a folder of them) are read as they were recorded. Which one a file
  // is, its first line tells.
  std::error_code ec;
  if (o.inputs.size() == 1 && !std::filesystem::is_directory(o.inputs[0], ec)) {
    const auto content = Slurp(o.inputs[0]);
    if (!content) {
      std::cerr << "orvella-sim: cannot open " << o.inputs[0] << "\n";
      return 2;
    }
    if (!orv::sim::IsRecordedLines(*content)) {
      const auto scenario = ReadScenario(o.inputs[0], error);
      if (!scenario) {
        std::cerr << "orvella-sim: " << error << "\n";
        return 2;
      }
      try {
        return Present(orv::sim::WatchScenario(*scenario, o.inputs[0]), o);
      } catch (const orv::sim::ScenarioError& e) {
        return Refused(o.inputs[0], e);
      }
    }
  }
  std::vector<std::filesystem::path> inputs(o.inputs.begin(), o.inputs.end());
  auto r = orv::sim::ReadRecording(inputs, error);
  if (!r) {
    std::cerr << "orvella-sim: " << error << "\n";
    return 2;
  }
  return Present(*r, o);
}

int Say(const std::vector<std::string>& args) {
  std::string text;
  std::string className;
  bool shift = false;
  bool haveText = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--shift") {
      shift = true;
    } else if (args[i] == "--class" && i + 1 < args.size()) {
      className = args[++i];
    } else if (!haveText) {
      text = args[i];
      haveText = true;
    }
  }
  if (!haveText) return Usage();
  orv::sim::SimSession session;
  auto& m = session.mouse();
  auto& desk = session.desk();
  if (shift) desk.KeyDown(0, orv::sim::KeyCodeOf(orv::Key::Shift));
  m.speech.Sapi5 = desk.platform().engines.CreateSapi5Voice();
  m.speech.SapiVersion = 5;
  m.dispatcher.mOfficialClassName = className;
  m.speech.SpeakIfNew(text);
  const auto spoken = session.Spoken();
  if (!spoken.empty()) std::cout << spoken.back() << "\n";
  return 0;
}

int ClassWords(const std::vector<std::string>& args) {
  std::string name;
  bool shift = false;
  for (const auto& a : args) {
    if (a == "--shift") {
      shift = true;
    } else {
      name = a;
    }
  }
  std::cout << orv::SpokenClassNameFor(name, shift) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "run") return Run(args);
  if (command == "render") return Render(args);
  if (command == "say") return Say(args);
  if (command == "class-words") return ClassWords(args);
  return Usage();
}
