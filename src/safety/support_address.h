// The maker's support e-mail address: named in the learning message after a crash and in
// the crash report's mail link. Set at build time (the CMake cache variable
// ORVELLA_SUPPORT_EMAIL).
#pragma once

#include <string>

namespace orv {

std::string SupportEmailAddress();

}  // namespace orv
