// The list box reader, called as the identification would call it, on simulated list boxes
// of another program.
#include "explore/list_box_reader.h"

#include "core/program.h"
#include "explore_fixture.h"
#include "reader_fixture.h"
#include "scenario/class_words.h"
#include "speech/text_preparation.h"

namespace orv {
namespace {

using sim::Json;
using Strings = std::vector<std::string>;

// Two list boxes of 16-pixel entries in a dialog: "fruit" shows four of its six entries.
Json Dialog(Json fruitItems = Json::array({"Apple", "Banana", "Cherry", "Damson", "Elder", "Fig"}),
            Json fruitExtra = Json::object()) {
  Json fruit = {{"kind", "list_box"}, {"items", fruitItems}};
  for (auto& [k, v] : fruitExtra.items()) fruit[k] = v;
  return Json::array({{{"id", "dlg"},
                       {"class", "#32770"},
                       {"text", "Choose"},
                       {"rect", {100, 100, 400, 200}},
                       {"pid", 3000},
                       {"children",
                        {{{"id", "fruit"}, {"class", "ListBox"}, {"client_rect", {10, 10, 120, 64}}, {"control", fruit}},
                         {{"id", "veg"},
                          {"class", "ListBox"},
                          {"client_rect", {200, 10, 120, 160}},
                          {"control", {{"kind", "list_box"}, {"items", {"Leek", "Onion"}}}}}}}}});
}

class ListBoxReaderTest : public testing::ReaderFixture {
 protected:
  bool Read(const std::string& id, std::int32_t cx, std::int32_t cy) {
    const Point p = At(id, cx, cy);
    Over(id, p);
    return m().listBoxes.ReadListBoxItemAtPoint(p.x, p.y, H(id));
  }
  std::string ClassWords() { return PrepareSpeechText("It is a " + SpokenClassNameFor("ListBox", false), false); }
};

TEST_F(ListBoxReaderTest, SpeaksEachNewEntryOnceWithItsSound) {
  Open(Dialog());
  EXPECT_TRUE(Read("fruit", 5, 20));  // second entry
  EXPECT_EQ(Said(), Strings{"Banana"});
  EXPECT_EQ(Sounds(), Strings{"ListBoxHit"});
  EXPECT_FALSE(Read("fruit", 60, 30));  // still the second entry
  EXPECT_TRUE(Said().empty());
  EXPECT_TRUE(Sounds().empty());
  EXPECT_TRUE(Read("fruit", 60, 40));
  EXPECT_EQ(Said(), Strings{"Cherry"});
  EXPECT_EQ(Sounds(), Strings{"ListBoxHit"});
  // Every entry was read through a buffer of the program's own, and every block released.
  EXPECT_TRUE(Since("bad_pointer").empty());
  EXPECT_TRUE(desk().blocks.empty());
}

TEST(ListBoxComingBack, TheSameEntryIsHeardAgainAfterThePointerLeftTheList) {
  explore_test::ExploreRun r(explore_test::Desktop(Dialog()));
  ASSERT_TRUE(r.started);
  const Point banana = {115, 135};  // the fruit list's second entry (client 5, 20)
  const Point dialog = {300, 280};  // the dialog itself, below both lists
  r.Timeline(Json::array({{{"at", 0}, {"move", {banana.x, banana.y}}},
                          {{"at", 600}, {"move", {dialog.x, dialog.y}}},
                          {{"at", 1200}, {"move", {banana.x, banana.y}}}}));
  r.Run(2000);
  const auto spoken = r.Spoken();
  ASSERT_FALSE(spoken.empty());
  EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "Banana"), 2) << ::testing::PrintToString(spoken);
  EXPECT_EQ(spoken.back(), "Banana");
}

TEST_F(ListBoxReaderTest, BelowTheLastEntryEveryCallSoundsAndComingBackToTheSameEntrySaysNothing) {
  Open(Dialog());
  EXPECT_TRUE(Read("veg", 5, 20));  // Onion, the last entry
  EXPECT_EQ(Said(), Strings{"Onion"});
  Sounds();
  for (int y : {40, 44, 100}) {
    EXPECT_FALSE(Read("veg", 5, y));
    EXPECT_EQ(Sounds(), Strings{"OffVisibleArea"}) << y;
  }
  EXPECT_EQ(m().listBoxes.LastListItem, 1);
  EXPECT_FALSE(Read("veg", 5, 20));  // back on Onion
  EXPECT_TRUE(Said().empty());
  EXPECT_TRUE(Sounds().empty());
  EXPECT_TRUE(Read("veg", 5, 2));
  EXPECT_EQ(Said(), Strings{"Leek"});
  EXPECT_EQ(Sounds(), Strings{"ListBoxHit"});
}

TEST_F(ListBoxReaderTest, TheFirstEntryIsReadOnTheFirstArrival) {
  Open(Dialog());
  EXPECT_TRUE(Read("fruit", 5, 5));
  EXPECT_EQ(Said(), Strings{"Apple"});
  EXPECT_EQ(Sounds(), Strings{"ListBoxHit"});
}

TEST_F(ListBoxReaderTest, TheFirstClientRowIsLookedUpOneRowLower) {
  // One-pixel entries: row 0 would be the first entry, row 1 is the second.
  Open(Dialog(Json::array({"Apple", "Banana", "Cherry"}), {{"item_height", 1}}));
  m().listBoxes.LastListItem = 5;
  EXPECT_TRUE(Read("fruit", 5, 0));
  EXPECT_EQ(Said(), Strings{"Banana"});
}

TEST_F(ListBoxReaderTest, ScrollingSoundsOnceEitherWayButNotOnEntering) {
  Open(Dialog());
  Read("fruit", 5, 5);
  Sounds();
  Said();
  W("fruit").control->Update(desk(), W("fruit"), Json{{"top_index", 2}});
  EXPECT_TRUE(Read("fruit", 5, 5));  // Cherry is now at the top
  EXPECT_EQ(Sounds(), (Strings{"ScrollDown", "ListBoxHit"}));
  EXPECT_EQ(Said(), Strings{"Cherry"});
  W("fruit").control->Update(desk(), W("fruit"), Json{{"top_index", 1}});
  Read("fruit", 5, 5);
  EXPECT_EQ(Sounds(), (Strings{"ScrollUp", "ListBoxHit"}));
  EXPECT_EQ(Said(), Strings{"Banana"});

  // Entering the other list box (top index 0): no scroll sound. Its first entry has index
  // 0, unlike the entry read last, so it is read.
  EXPECT_TRUE(Read("veg", 5, 5));
  EXPECT_EQ(Sounds(), Strings{"ListBoxHit"});
  EXPECT_EQ(Said(), Strings{"Leek"});
  EXPECT_EQ(m().listBoxes.LastTopIndex, 0);
}

TEST_F(ListBoxReaderTest, EnteringAnotherListBoxOnTheSameIndexReadsItsEntry) {
  Open(Dialog());
  Read("fruit", 5, 20);  // Banana, index 1
  Said();
  Sounds();
  EXPECT_TRUE(Read("veg", 5, 20));  // Onion, also index 1
  EXPECT_EQ(Said(), Strings{"Onion"});
  EXPECT_EQ(Sounds(), Strings{"ListBoxHit"});
  EXPECT_FALSE(Read("veg", 60, 25));  // the same entry of the same list box: nothing more
  EXPECT_TRUE(Said().empty());
  EXPECT_TRUE(Read("fruit", 5, 20));  // back in the first list box, on Banana again
  EXPECT_EQ(Said(), Strings{"Banana"});
  // The list box left for another window and entered again on the same entry stays quiet.
  Over("dlg", At("dlg", 150, 150));
  EXPECT_FALSE(Read("fruit", 5, 21));
  EXPECT_TRUE(Said().empty());
}

TEST_F(ListBoxReaderTest, AnEntryThatGrowsBetweenItsLengthAndItsTextIsReadWholeWithoutOverflow) {
  const std::string grown = "Banana, ripe, from the island of Madeira";
  // The text comes back cut at the buffer's end, or is refused; either way it is read again.
  for (const char* tooLong : {"cut", "refuse"}) {
    SCOPED_TRACE(tooLong);
    Open(Dialog(Json::array({"Apple", {{"text", "Kiwi"}, {"then", grown}}, "Cherry"}), {{"too_long", tooLong}}));
    EXPECT_TRUE(Read("fruit", 5, 20));
    EXPECT_EQ(Said(), Strings{grown});
    auto cuts = Since("message_cut");
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0]["needed"], grown.size() + 1);
    EXPECT_EQ(cuts[0]["room"], 4u + 2);
    EXPECT_TRUE(desk().blocks.empty());
  }
}

TEST_F(ListBoxReaderTest, EntriesWithoutTextGiveTheClassWordsAndItemDataIsNotSpoken) {
  Open(Dialog(Json::array({"", "Banana"})));
  EXPECT_TRUE(Read("fruit", 5, 5));
  EXPECT_EQ(Said(), Strings{ClassWords()});

  for (bool is64 : {true, false}) {
    SCOPED_TRACE(is64 ? "64-bit list" : "32-bit list");
    Open(Dialog(Json::array({0, 7, 1024}), {{"strings", false}}),
         {{"processes", {{"3000", {{"64bit", is64}}}}}});
    EXPECT_FALSE(Read("fruit", 5, 20));
    EXPECT_TRUE(Said().empty());
    EXPECT_EQ(Sounds(), Strings{"ListBoxHit"});
    EXPECT_TRUE(Since("message_cut").empty());
    EXPECT_TRUE(Since("bad_pointer").empty());
  }
}

TEST_F(ListBoxReaderTest, AListBoxThatVanishesLeavesTheScrollStateAndNoBlocks) {
  Open(Dialog(Json::array({"Apple", "Banana", "Cherry", "Damson", "Elder", "Fig"}), {{"top_index", 2}}));
  Read("fruit", 5, 20);
  const Point p = At("fruit", 5, 40);
  const Hwnd h = H("fruit");
  Over("fruit", p);
  desk().RemoveWindow(h);
  m().listBoxes.ReadListBoxItemAtPoint(p.x, p.y, h);
  EXPECT_EQ(m().listBoxes.LastTopIndex, 2);
  EXPECT_TRUE(desk().blocks.empty());
}

// A list box of another program may claim any length for an entry: one too long for the
// copy, up to the largest number an answer can hold, is not read (and nothing is spoken).
TEST_F(ListBoxReaderTest, AnEntryClaimingAnyLengthIsNotRead) {
  for (std::int64_t claimed : {std::int64_t{32766}, std::int64_t{1} << 40, INT64_MAX}) {
    SCOPED_TRACE(claimed);
    // The answers in turn: its text (asked before the accessibility layer is, 0 characters),
    // the entry under the point (0, inside), the top index, the length.
    Open(Json::array({{{"id", "list"}, {"class", "ListBox"}, {"rect", {100, 100, 120, 64}}, {"pid", 3000},
                       {"control", {{"kind", "scripted"}, {"answers", {0, 0, 0, claimed}}}}}}));
    EXPECT_FALSE(Read("list", 5, 5));
    EXPECT_TRUE(Said().empty());
    EXPECT_EQ(Sounds(), Strings{"ListBoxHit"});
    EXPECT_TRUE(desk().blocks.empty());
  }
}

}  // namespace
}  // namespace orv
