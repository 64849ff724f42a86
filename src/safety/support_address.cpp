#include "safety/support_address.h"

#ifndef ORVELLA_SUPPORT_EMAIL
#define ORVELLA_SUPPORT_EMAIL "support@orvella.example"
#endif

namespace orv {

std::string SupportEmailAddress() { return ORVELLA_SUPPORT_EMAIL; }

}  // namespace orv
