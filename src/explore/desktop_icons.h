// Desktop icons and the items of other list views.
#pragma once

#include <cstdint>
#include <string>

#include "platform/reading.h"

namespace orv {

class Mouse;

class DesktopIconReader {
 public:
  explicit DesktopIconReader(Mouse& m) : m_(m) {}

  Hwnd DesktopViewHost = 0;
  Hwnd DesktopListView = 0;
  // Whether the icon reader has read during the identification under way.
  bool IconReaderActed = false;
  void StartIdentification() { IconReaderActed = false; }
  std::int32_t LastIconItem = 0;
  bool LastOnIcon = false;
  bool IconHitBlockUsed = false;

  void FindDesktopIconView();
  bool ReadDesktopIconAtPoint(std::int32_t x, std::int32_t y, Hwnd window);
  DesktopView View() const { return DesktopView{DesktopViewHost, DesktopListView}; }

 private:
  Mouse& m_;
};

}  // namespace orv
