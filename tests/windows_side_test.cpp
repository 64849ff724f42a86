// What the Windows program and the simulated desktop share of Windows: the click hook's
// messages as button events, and the MIDI short message.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "platform/windows/button_messages.h"
#include "platform/windows/midi_message.h"
#include "platform/windows/win_constants.h"

namespace orv {
namespace {

TEST(WindowsButtonMessages, EachButtonMessageIsOneEventAndOtherMessagesNone) {
  using enum MouseButton;
  using enum ButtonAction;
  const std::pair<std::uint32_t, std::optional<ButtonEvent>> cases[] = {
      {win::WM_LBUTTONDOWN, ButtonEvent{Left, Down}},     {win::WM_LBUTTONUP, ButtonEvent{Left, Up}},
      {win::WM_LBUTTONDBLCLK, ButtonEvent{Left, Double}}, {win::WM_RBUTTONDOWN, ButtonEvent{Right, Down}},
      {win::WM_RBUTTONUP, ButtonEvent{Right, Up}},        {win::WM_RBUTTONDBLCLK, ButtonEvent{Right, Double}},
      {win::WM_MBUTTONDOWN, ButtonEvent{Middle, Down}},   {win::WM_MBUTTONUP, ButtonEvent{Middle, Up}},
      {win::WM_MBUTTONDBLCLK, ButtonEvent{Middle, Double}},
      {0x0200, std::nullopt},  // a move
      {0x020A, std::nullopt},  // the wheel
      {0x020B, std::nullopt},  // a side button
      {0, std::nullopt},
  };
  for (const auto& [message, event] : cases) EXPECT_EQ(windows::ButtonEventForMessage(message), event) << message;
}

TEST(WindowsMidiMessage, TheValuesArePackedUnmasked) {
  // Status in the low byte, data values times 256 and 65536; a value above 255 reaches into
  // the next byte, as the device has always been sent it.
  EXPECT_EQ(windows::PackShortMessage(0x9D, 60, 100), 0x9Du + 60u * 256 + 100u * 65536);
  EXPECT_EQ(windows::PackShortMessage(0xCC, 231, 0), 0xCCu + 231u * 256);
  EXPECT_EQ(windows::PackShortMessage(0x8E, 209, 231), 0x8Eu + 209u * 256 + 231u * 65536);
  EXPECT_EQ(windows::PackShortMessage(0xC0, 300, 0), 0xC0u + 300u * 256);  // 0x012CC0
  EXPECT_EQ(windows::PackShortMessage(0x90, 0, 256), 0x90u + (1u << 24));
}

}  // namespace
}  // namespace orv
