// Desktop icons and the items of other list views.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace orv {

class Mouse;

class DesktopIconReader {
 public:
  explicit DesktopIconReader(Mouse& m) : m_(m) {}

  Hwnd DesktopViewHost = 0;
  Hwnd DesktopListView = 0;
  bool IconReaderActed = false;
  std::int32_t LastIconItem = 0;
  bool LastOnIcon = false;
  bool IconHitBlockUsed = false;

  void FindDesktopIconView();
  bool ReadDesktopIconAtPoint(std::int32_t x, std::int32_t y, Hwnd window);
  std::string GetListViewItemText(Hwnd window, std::int32_t item);

 private:
  Mouse& m_;
};

}  // namespace orv
