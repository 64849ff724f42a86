// What the simulated controls share: checked message buffers, packed points, scroll bars.
#include <algorithm>

#include "platform/sim/sim_controls.h"
#include "platform/windows/win_constants.h"

namespace orv::sim::kit {

void BadPointer(SimDesktop& desk, const SimWindow& window, std::uint32_t message) {
  desk.Record({{"ev", "bad_pointer"}, {"window", window.id}, {"message", message}});
}

void Cut(SimDesktop& desk, const SimWindow& window, std::uint32_t message, std::size_t needed, std::size_t room) {
  desk.Record({{"ev", "message_cut"}, {"window", window.id}, {"message", message}, {"needed", needed}, {"room", room}});
}

std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t offset) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4 && offset + i < b.size(); ++i) v |= static_cast<std::uint32_t>(b[offset + i]) << (8 * i);
  return v;
}

std::uint64_t Get64(const std::vector<std::uint8_t>& b, std::size_t offset) {
  return Get32(b, offset) | (static_cast<std::uint64_t>(Get32(b, offset + 4)) << 32);
}

void Put32(std::vector<std::uint8_t>& b, std::size_t offset, std::uint32_t v) {
  for (std::size_t i = 0; i < 4 && offset + i < b.size(); ++i) b[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void PutUnits(std::vector<std::uint8_t>& b, std::size_t offset, std::u16string_view units) {
  for (std::size_t i = 0; i < units.size() && offset + 2 * i + 1 < b.size(); ++i) {
    b[offset + 2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
    b[offset + 2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
  }
}

Point UnpackPoint(std::int64_t lParam) {
  const auto bits = static_cast<std::uint32_t>(lParam);
  return Point{static_cast<std::int16_t>(bits & 0xFFFF), static_cast<std::int16_t>(bits >> 16)};
}

bool LeftButtonHeld(SimDesktop& desk) { return desk.KeyIsDown(win::VK_LBUTTON, desk.now()); }

ScrollBar ScrollBar::FromJson(const Field& j, bool defaultVertical) {
  ScrollBar bar;
  bar.vertical = defaultVertical;
  if (j.IsString()) {
    bar.vertical = j.Word({"vertical", "horizontal"}) != "horizontal";
  } else {
    const char* orientation = defaultVertical ? "vertical" : "horizontal";
    bar.vertical = j.Word("orientation", {"vertical", "horizontal"}, orientation) != "horizontal";
    if (auto p = j.Find("position")) bar.position = ReadPosition(*p);
  }
  return bar;
}

SimAccessible ScrollBar::PartAt(SimDesktop& desk, Point p, std::int32_t width, std::int32_t height) {
  // In 64 bits: a bar may be as long as any window.
  const std::int64_t length = vertical ? height : width;
  const std::int64_t along = vertical ? p.y : p.x;
  const std::int64_t track = std::max<std::int64_t>(length - 3 * kScrollBarSize, 0);
  const bool held = LeftButtonHeld(desk);
  if (!held) dragging = false;
  auto thumbStart = [&] { return kScrollBarSize + track * position / 100; };
  const bool onThumb = along >= thumbStart() && along < thumbStart() + kScrollBarSize;
  if (held && (dragging || onThumb) && track > 0) {
    // The thumb's middle follows the pointer along the track.
    dragging = true;
    position = static_cast<std::int32_t>(
        std::clamp<std::int64_t>((along - kScrollBarSize - kScrollBarSize / 2) * 100 / track, 0, 100));
  }
  const std::int64_t start = thumbStart();
  const char* name;
  if (dragging || (along >= start && along < start + kScrollBarSize)) {
    name = "Position";
  } else if (along < kScrollBarSize) {
    name = vertical ? "Line up" : "Column left";
  } else if (along < start) {
    name = vertical ? "Page up" : "Page left";
  } else if (along < length - kScrollBarSize) {
    name = vertical ? "Page down" : "Page right";
  } else {
    name = vertical ? "Line down" : "Column right";
  }
  SimAccessible a;
  a.name = name;
  a.role = 3;
  a.value = std::to_string(position);
  return a;
}

}  // namespace orv::sim::kit
