// With ORVELLA_TRANSCRIPT_DIR set, every simulated desktop a test makes appends its whole
// transcript to DIR/<suite>.<test>.jsonl when it ends: two runs of the tests (before and after
// a change that must not change behaviour) are then compared with diff -r.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sim/sim_desktop.h"

namespace {

class TranscriptDump : public testing::EmptyTestEventListener {
 public:
  explicit TranscriptDump(std::filesystem::path dir) : dir_(std::move(dir)) {}
  void OnTestStart(const testing::TestInfo& test) override {
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    orv::sim::transcriptDumpFile = (dir_ / (name + ".jsonl")).string();
    std::filesystem::remove(orv::sim::transcriptDumpFile);
  }
  void OnTestEnd(const testing::TestInfo&) override { orv::sim::transcriptDumpFile.clear(); }

 private:
  std::filesystem::path dir_;
};

const bool registered = [] {
  const char* dir = std::getenv("ORVELLA_TRANSCRIPT_DIR");
  if (dir == nullptr || *dir == '\0') return false;
  std::filesystem::create_directories(dir);
  testing::UnitTest::GetInstance()->listeners().Append(new TranscriptDump(dir));
  return true;
}();

}  // namespace
