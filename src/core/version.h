// The program's version: "major.minor.patch", the build's project version.
#pragma once

namespace orv {

const char* ProgramVersion();

}  // namespace orv
