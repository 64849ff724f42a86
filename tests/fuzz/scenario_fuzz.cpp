// The scenario loader: any text as a scenario file. It is either refused with a
// ScenarioError (nothing else may be thrown) or run; either way no folder is left behind,
// and a run leaves no block in another process, no accessible object unreleased and no
// message sent a pointer into the wrong memory.
#include <cstdint>
#include <filesystem>

#include "fuzz_support.h"

namespace {

using orv::sim::Json;

// Keeps a run short: at most three seconds after start-up, and a clock that start-up's
// busy loops get through quickly. Only values the file leaves out or makes longer change.
void Shorten(Json& run) {
  if (!run.is_object()) return;
  if (!run.contains("end_ms") || (run["end_ms"].is_number() && run["end_ms"].get<double>() > 3000)) run["end_ms"] = 3000;
  if (!run.contains("clock_read_cost_us")) run["clock_read_cost_us"] = 20000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  Json scenario = Json::parse(data, data + size, nullptr, false, true);
  if (scenario.is_discarded()) return 0;
  Shorten(scenario);
  if (scenario.is_object() && scenario.contains("runs") && scenario["runs"].is_array()) {
    if (scenario["runs"].size() > 3) return 0;
    for (auto& r : scenario["runs"]) Shorten(r);
  }
  static const sim::TempDir work = sim::TempDir::Make("orvella-fuzz-scenario");
  std::vector<Json> transcript;
  bool refused = false;
  try {
    transcript = sim::RunScenario(scenario, work.path());
  } catch (const sim::ScenarioError&) {
    refused = true;
  }
  ORV_FUZZ_CHECK(std::filesystem::is_empty(work.path()), "a %s scenario left a folder behind",
                 refused ? "refused" : "run");
  for (const auto& e : transcript) {
    const auto ev = e.value("ev", std::string());
    ORV_FUZZ_CHECK(ev != "blocks_leaked" && ev != "accessible_objects_leaked" && ev != "bad_pointer", "%s",
                   e.dump().c_str());
  }
  return 0;
}
