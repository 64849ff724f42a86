// orvella-sim: runs the program on the simulated desktop.
//
//   orvella-sim run SCENARIO.json [--narrate] [--ticks]
//   orvella-sim say TEXT [--shift] [--class NAME]
//   orvella-sim class-words NAME [--shift]
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/runner.h"
#include "platform/win_constants.h"
#include "speech/text_preparation.h"

namespace {

int Usage() {
  std::cerr << "usage:\n"
               "  orvella-sim run SCENARIO.json [--narrate] [--ticks]\n"
               "  orvella-sim say TEXT [--shift] [--class NAME]\n"
               "  orvella-sim class-words NAME [--shift]\n";
  return 2;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  bool narrate = false;
  bool ticks = false;
  std::string file;
  for (const auto& a : args) {
    if (a == "--narrate") {
      narrate = true;
    } else if (a == "--ticks") {
      ticks = true;
    } else {
      file = a;
    }
  }
  std::ifstream in(file);
  if (!in) {
    std::cerr << "orvella-sim: cannot open " << file << "\n";
    return 1;
  }
  orv::sim::Json scenario;
  try {
    scenario = orv::sim::Json::parse(in, nullptr, true, true);
  } catch (const std::exception& e) {
    std::cerr << "orvella-sim: " << file << " is not valid JSON: " << e.what() << "\n";
    return 1;
  }
  const auto transcript = orv::sim::RunScenario(scenario, {}, ticks);
  bool errors = false;
  orv::sim::Narrator narrator;
  for (const auto& e : transcript) {
    if (e.value("ev", std::string()) == "error") errors = true;
    if (narrate) {
      const auto line = narrator.Line(e);
      if (!line.empty()) std::cout << line << "\n";
    } else {
      std::cout << e.dump() << "\n";
    }
  }
  return errors ? 3 : 0;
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
  if (shift) desk.KeyDown(0, orv::win::VK_SHIFT);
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
  if (command == "say") return Say(args);
  if (command == "class-words") return ClassWords(args);
  return Usage();
}
