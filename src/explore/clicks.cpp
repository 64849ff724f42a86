#include "explore/clicks.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: lands with the screen exploration work.
void ClickAnnouncer::OnHookMouseMessage(std::uint32_t) {}
void ClickAnnouncer::AnnouncePendingClick() {}

}  // namespace orv
