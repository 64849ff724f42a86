// The list-view structures as they travel into 32-bit and 64-bit processes.
#include "platform/windows/list_view_layout.h"

#include <gtest/gtest.h>

#include "platform/windows/transfer.h"

namespace orv::listview {
namespace {

std::uint64_t Get64(const std::vector<std::uint8_t>& b, std::size_t offset) {
  return transfer::Get32(b, offset) | (static_cast<std::uint64_t>(transfer::Get32(b, offset + 4)) << 32);
}

struct LayoutCase {
  bool process64;
  std::size_t size, text, textMax, image, param, indent;
};

class ItemLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ItemLayoutTest, FieldsStandWhereTheProcessLooksForThem) {
  const auto& c = GetParam();
  const ItemLayout& l = ItemLayoutFor(c.process64);
  EXPECT_EQ(l.size, c.size);
  EXPECT_EQ(l.mask, 0u);
  EXPECT_EQ(l.item, 4u);
  EXPECT_EQ(l.subItem, 8u);
  EXPECT_EQ(l.state, 12u);
  EXPECT_EQ(l.stateMask, 16u);
  EXPECT_EQ(l.text, c.text);
  EXPECT_EQ(l.textMax, c.textMax);
  EXPECT_EQ(l.image, c.image);
  EXPECT_EQ(l.param, c.param);
  EXPECT_EQ(l.indent, c.indent);

  const Address block = c.process64 ? 0x7FF6'1234'5678ULL : 0x0123'4560ULL;
  const auto bytes = TextRequest(c.process64, 17, block, 255);
  ASSERT_EQ(bytes.size(), c.size);
  EXPECT_EQ(transfer::Get32(bytes, 0), 1u);  // text only
  EXPECT_EQ(transfer::Get32(bytes, 4), 17u);
  EXPECT_EQ(transfer::Get32(bytes, 8), 0u);
  EXPECT_EQ(c.process64 ? Get64(bytes, c.text) : transfer::Get32(bytes, c.text), block);
  EXPECT_EQ(transfer::Get32(bytes, c.textMax), 255u);
  // Everything else is zero, the alignment gap of the 64-bit layout included.
  std::size_t nonZero = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool field = i < 8 || (i >= c.text && i < c.text + l.pointerSize) || (i >= c.textMax && i < c.textMax + 4);
    if (!field && bytes[i] != 0) ++nonZero;
  }
  EXPECT_EQ(nonZero, 0u);
}

INSTANTIATE_TEST_SUITE_P(Bitness, ItemLayoutTest,
                         ::testing::Values(LayoutCase{false, 40, 20, 24, 28, 32, 36},
                                           LayoutCase{true, 56, 24, 32, 36, 40, 48}));

TEST(HitTestLayout, RoundTripsWithNegativeValues) {
  const auto bytes = EncodeHitTest({{-5, 70000}, 14, -1, 3});
  ASSERT_EQ(bytes.size(), 20u);
  EXPECT_EQ(transfer::Get32(bytes, 8), 14u);
  EXPECT_EQ(transfer::Get32(bytes, 12), 0xFFFFFFFFu);
  const HitTest back = DecodeHitTest(bytes);
  EXPECT_EQ(back.point, (Point{-5, 70000}));
  EXPECT_EQ(back.flags, 14u);
  EXPECT_EQ(back.item, -1);
  EXPECT_EQ(back.subItem, 3);
}

}  // namespace
}  // namespace orv::listview
