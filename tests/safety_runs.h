// Several runs of the program one after the other, sharing the program's folder, the
// current directory and the registry, as a user's machine does between starts. The
// crash-safety tests read the real files the runs leave behind.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "scenario/run_description.h"
#include "scenario/runner.h"

namespace orv::testing_support {

class SharedRuns {
 public:
  SharedRuns() : dir_(sim::MakeTempDir("orvella-safety")) {
    // Every start after the first-run greeting.
    Seed("cwd", "DidWarn.flg", sim::kFirstRunFlagText);
  }
  ~SharedRuns() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  SharedRuns(const SharedRuns&) = delete;
  SharedRuns& operator=(const SharedRuns&) = delete;

  // Runs one whole start of the program (start-up, timeline, end) and keeps it for
  // inspection.
  sim::SimSession& Run(const sim::Json& run) {
    last_ = std::make_unique<sim::SimSession>(run, dir_, persistent_, ++runs_);
    last_->RunAll();
    return *last_;
  }
  // A run that starts, answers the given boxes and is killed 100 ms after start-up.
  sim::SimSession& RunKilled(const sim::Json& dialogs = sim::Json::array()) {
    return Run({{"dialogs", dialogs}, {"timeline", {{{"at", 100}, {"kill", true}}}}});
  }
  // A run that starts, answers the given boxes and whose window is closed at the end.
  sim::SimSession& RunClosed(const sim::Json& dialogs = sim::Json::array()) {
    return Run({{"dialogs", dialogs}, {"end_ms", 200}, {"at_end", "close"}});
  }

  // The raw bytes of a file in the program's folder; nullopt when it does not exist.
  std::optional<std::string> ProgramFile(const std::string& name) const {
    std::ifstream in(dir_ / "program" / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The names of the files in the program's folder and in the current directory.
  std::vector<std::string> FileNames() const {
    std::vector<std::string> out;
    for (const char* folder : {"program", "cwd"}) {
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(dir_ / folder, ec)) {
        out.push_back(e.path().filename().string());
      }
    }
    return out;
  }
  void SeedProgramFile(const std::string& name, const std::string& bytes) { Seed("program", name, bytes); }
  void RemoveProgramFile(const std::string& name) {
    std::error_code ec;
    std::filesystem::remove(dir_ / "program" / name, ec);
  }

 private:
  void Seed(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(dir_ / folder);
    std::ofstream out(dir_ / folder / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::filesystem::path dir_;
  sim::SimPersistent persistent_;
  std::unique_ptr<sim::SimSession> last_;
  int runs_ = 0;
};

}  // namespace orv::testing_support
