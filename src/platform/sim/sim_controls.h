// The control kinds of the simulated desktop and what they share.
//
// Every control lays itself out by fixed metrics (a character cell of char_width × line
// height pixels, 8 × 16 unless the scenario says otherwise) so that a scenario can tell
// exactly which character, entry or icon lies under a point. docs/scenarios.md describes
// each kind. Internal to src/platform/sim.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"

namespace orv::sim {

std::shared_ptr<SimControl> MakeListBoxControl(const Field& desc);
std::shared_ptr<SimControl> MakeListViewControl(const Field& desc);
std::shared_ptr<SimControl> MakeEditControl(const Field& desc);      // "edit"
std::shared_ptr<SimControl> MakeRichEditControl(const Field& desc);  // "rich_edit"
std::shared_ptr<SimControl> MakeScrollBarControl(const Field& desc);
std::shared_ptr<SimControl> MakeButtonControl(const Field& desc);
std::shared_ptr<SimControl> MakeCheckBoxControl(const Field& desc);  // "check_box"
std::shared_ptr<SimControl> MakeScriptedControlFrom(const Field& desc);  // "scripted"

namespace kit {

inline constexpr std::int32_t kCharWidth = 8;
inline constexpr std::int32_t kLineHeight = 16;
// Thickness of a scroll bar, and the size of its arrow buttons and thumb along it.
inline constexpr std::int32_t kScrollBarSize = 16;

// A message's pointer argument does not reach memory the message can use: nothing is read
// or written, and the transcript says so ("bad_pointer").
void BadPointer(SimDesktop& desk, const SimWindow& window, std::uint32_t message);
// A message would have written more than its buffer holds; only what fits was written
// ("message_cut").
void Cut(SimDesktop& desk, const SimWindow& window, std::uint32_t message, std::size_t needed, std::size_t room);

// Little-endian fields and UTF-16 text inside message buffers.
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t offset);
std::uint64_t Get64(const std::vector<std::uint8_t>& b, std::size_t offset);
void Put32(std::vector<std::uint8_t>& b, std::size_t offset, std::uint32_t v);
void PutUnits(std::vector<std::uint8_t>& b, std::size_t offset, std::u16string_view units);

// The signed x and y packed into a message's second parameter.
Point UnpackPoint(std::int64_t lParam);

bool LeftButtonHeld(SimDesktop& desk);

// A scroll bar: arrow buttons at both ends, the thumb between two page areas. Its
// accessible parts are named as the system names them and report the position (0 to 100)
// as their value; all have the role "scroll bar" (3). While the left button, pressed on the
// thumb, stays held, the thumb follows the pointer.
struct ScrollBar {
  bool vertical = true;
  std::int32_t position = 0;
  bool dragging = false;

  static ScrollBar FromJson(const Field& j, bool defaultVertical);
  // A position as a scenario gives it: 0 to 100.
  static std::int32_t ReadPosition(const Field& f) { return static_cast<std::int32_t>(f.Int(0, 100)); }
  // The part at a point of the bar, in the bar's own coordinates; the bar is width ×
  // height pixels.
  SimAccessible PartAt(SimDesktop& desk, Point p, std::int32_t width, std::int32_t height);
};

}  // namespace kit
}  // namespace orv::sim
