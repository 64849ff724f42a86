// The list box entry under the pointer.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace orv {

class Mouse;

class ListBoxReader {
 public:
  explicit ListBoxReader(Mouse& m) : m_(m) {}

  // -1: no entry has been read yet in this run.
  std::int32_t LastListItem = -1;
  std::int32_t LastTopIndex = 0;
  // The list box LastListItem belongs to: arriving over another one forgets the entry, so
  // that its entry is read even when it has the same index.
  Hwnd LastListBox = 0;

  bool ReadListBoxItemAtPoint(std::int32_t x, std::int32_t y, Hwnd window);
  // The pointer left the list for another window: coming back to the same entry reads it
  // again.
  void LeftTheList() { LastListItem = -1; }

 private:
  Mouse& m_;
};

}  // namespace orv
