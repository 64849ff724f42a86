#include "text/text.h"

#include <gtest/gtest.h>

namespace orv::text {
namespace {

TEST(Text, CharacterWiseOperationsCountCharactersNotBytes) {
  const std::string s = "Grüße, Zoë";
  EXPECT_EQ(Length(s), 10u);
  EXPECT_EQ(Left(s, 5), "Grüße");
  EXPECT_EQ(Right(s, 3), "Zoë");
  EXPECT_EQ(Mid(s, 3, 3).value(), "üße");
  EXPECT_EQ(Mid(s, 20).value(), "");
  EXPECT_FALSE(Mid(s, 0).has_value());
  EXPECT_EQ(InStr(s, "ß"), 4u);
  EXPECT_EQ(InStr(s, "e", 6), 0u);
  EXPECT_EQ(InStrRev("a b c", " "), 4u);
  EXPECT_EQ(InStrRev("a b c", " ", 3), 2u);
  EXPECT_EQ(ToUpper(s), "GRÜßE, ZOË");  // ß has no single-letter capital
  EXPECT_EQ(ToLower("ÀÉÎ Ω"), "àéî ω");
  // Y with diaeresis is the one capital whose small letter lies in another block.
  EXPECT_EQ(ToLower("ŸŹŶ"), "ÿźŷ");
  EXPECT_EQ(ToUpper("ÿźŷ"), "ŸŹŶ");
  // Plain ASCII (the fast path) keeps every other byte, control characters and NUL included.
  using namespace std::string_literals;
  EXPECT_EQ(ToLower("SysListView32 \t@[`{\0Z"s), "syslistview32 \t@[`{\0z"s);
  EXPECT_EQ(ToUpper("Edit-1 @[`{\0z"s), "EDIT-1 @[`{\0Z"s);
  // One letter outside ASCII takes the whole text the long way, with the same result for the rest.
  EXPECT_EQ(ToLower("ABC É"), "abc é");
}

TEST(Text, ReplaceScansOnceLeftToRight) {
  EXPECT_EQ(Replace("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(Replace(":0:0", ":0", " oh "), " oh  oh ");
  EXPECT_EQ(Replace("abc", "", "x"), "abc");
}

TEST(Text, TrimRemovesSpacesOnly) {
  EXPECT_EQ(Trim("  a b \t "), "a b \t");
  EXPECT_TRUE(IsBlank("   "));
  EXPECT_TRUE(IsBlank(""));
  EXPECT_FALSE(IsBlank(" \t"));
}

TEST(Text, LeadingNumber) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {{"57", 57},           {" 57 percent", 57}, {"abc", 0},    {"-20", -20},
                        {"2.9", 2.9},         {".5", 0.5},         {"a0", 0},     {"1e3", 1000},
                        {"1e", 1},            {"+4", 4},           {"", 0},       {"\t12", 12},
                        {"12abc", 12},        {"-", 0},            {"3.", 3}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << c.text;
}

TEST(Text, RoundHalfToEvenAndOverflow) {
  EXPECT_EQ(RoundToInt32(2.5).value(), 2);
  EXPECT_EQ(RoundToInt32(3.5).value(), 4);
  EXPECT_EQ(RoundToInt32(-2.5).value(), -2);
  EXPECT_EQ(RoundToInt32(2.4999).value(), 2);
  EXPECT_FALSE(RoundToInt32(3e9).has_value());
  EXPECT_FALSE(RoundToInt16(40000).has_value());
  EXPECT_EQ(TruncateToInt32(2.9).value(), 2);
  EXPECT_EQ(TruncateToInt32(-2.9).value(), -2);
}

TEST(Text, FormatNumberIsPlainDecimal) {
  EXPECT_EQ(FormatNumber(0), "0");
  EXPECT_EQ(FormatNumber(-20), "-20");
  EXPECT_EQ(FormatNumber(43.75), "43.75");
  EXPECT_EQ(FormatNumber(1e20), "100000000000000000000");
  EXPECT_EQ(FormatNumber(0.1), "0.1");
}

TEST(Text, SplitLinesLikeLineInput) {
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd\r\n"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines(""), std::vector<std::string>{});
  EXPECT_EQ(SplitLines("\r\n"), std::vector<std::string>{""});
}

TEST(Text, Conversions) {
  EXPECT_EQ(FromUtf16(ToUtf16("a€😀")), "a€😀");
  EXPECT_EQ(ToUtf16("😀").size(), 2u);
  EXPECT_EQ(ToCp1252("a€é"), std::string("a\x80\xe9"));
  EXPECT_EQ(FromCp1252(std::string("a\x80\xe9")), "a€é");
  EXPECT_EQ(ToCp1252("Ω"), "?");
}

}  // namespace
}  // namespace orv::text
