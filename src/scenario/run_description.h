// Building a run's description in code, the one way the tests, the benchmarks and the fuzz
// targets do it: a base laid over with the caller's fields.
#pragma once

#include <string>

#include "platform/sim/scenario_fields.h"

namespace orv::sim {

// What the program writes into its first-run flag once the first-run greeting has been
// answered.
inline constexpr const char* kFirstRunFlagText = "Been there done that.\r\n";

// `extra` laid over `base`. Each member of `extra` replaces the same member of `base`
// (or is added after the others), except "files": the files of each folder ("program",
// "cwd") are added to the base's, and a name given in both takes `extra`'s content, so a
// file of the base is never lost. A "files" that is not an object on either side replaces
// the base's whole, as any other member does (a scenario's reader refuses it later).
Json LayOver(Json base, const Json& extra);

// A start after the first: the current directory already holds the first-run flag (with
// `flag` as its content), so start-up asks nothing; `extra` is laid over.
Json SecondStart(const Json& extra = Json::object(), const std::string& flag = kFirstRunFlagText);

}  // namespace orv::sim
