// Ctrl says what kind of object lies under the pointer, once per press.
#include "explore_fixture.h"

namespace orv::explore_test {
namespace {

// The texts said to the end (the announcements), in order.
std::vector<std::string> SaidToTheEnd(const ExploreRun& r) {
  std::vector<std::string> out;
  for (const auto& e : r.session.Events("speech")) {
    if (e.value("call", std::string()) == "Speak" && e.value("flags", -1) == 2) out.push_back(e.value("text", std::string()));
  }
  return out;
}

TEST(CtrlAnnouncement, SaysTheKindOfObjectOncePerPress) {
  struct Case {
    const char* className;
    Json accessible;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      // A combo box is named by its class whatever its role.
      {"ComboBox", {{"name", "Font"}, {"role", 46}}, {"It is a combo box"}},
      // The role, then the description as a second utterance.
      {"Button", {{"name", "Save"}, {"role", 43}, {"description", "Saves the file"}}, {"It is a push button. ", "Saves the file"}},
      {"Button", {{"name", "Save"}, {"role", 43}}, {"It is a push button. "}},
      // A description that speaks of a menu is left out.
      {"Button", {{"name", "File"}, {"role", 57}, {"description", "Opens the File Menu"}}, {"It is a menu button. "}},
      // No role text: the class words.
      {"Static", {{"name", "Ready"}, {"fail", {"role"}}}, {"It is a static"}},
      // Nothing known at all: nothing.
      {"", {{"fail", {"role"}}}, {}},
  };
  for (const auto& c : cases) {
    ExploreRun r(Desktop(Json::array({{{"id", "w"}, {"class", c.className}, {"rect", {0, 0, 100, 100}}, {"accessible", c.accessible}}})));
    // Ctrl held for a long while: one announcement.
    r.Timeline(Json::array({{{"at", 0}, {"move", {10, 10}}}, {{"at", 100}, {"key_down", "ctrl"}}, {{"at", 900}, {"key_up", "ctrl"}}}));
    r.Run(1500);
    EXPECT_EQ(SaidToTheEnd(r), c.said) << c.className;
    EXPECT_TRUE(r.m().Timer1Enabled());
  }
}

TEST(CtrlAnnouncement, WorksWhileThePointerMovesAndShortlyAfterNotAtRest) {
  struct Case {
    double pressAt;  // the pointer moves from 0 to 500 ms; its tones stop about 330 ms later
    std::size_t announcements;
    bool midiClosed = false;  // the device was busy and the user chose to go on without it
  };
  // Without an open device the rest never completes, so Ctrl keeps working.
  const Case cases[] = {{200, 1}, {600, 1}, {1500, 0}, {1500, 1, true}, {4000, 1, true}};
  for (const auto& c : cases) {
    Json extra = Json::object();
    if (c.midiClosed) extra = {{"midi", {{"devices", 1}, {"open_result", 4}}}, {"dialogs", {{{"answer", "yes"}}}}};
    ExploreRun r(Desktop(Json::array({{{"id", "w"}, {"class", "Button"}, {"rect", {0, 0, 300, 100}}}}), extra));
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.m().midi.MidiOpen, !c.midiClosed);
    r.Timeline(Json::array({{{"at", 0}, {"move", {10, 10}}},
                            {{"at", 0}, {"path", {{"to", {290, 10}}, {"ms", 500}}}},
                            {{"at", c.pressAt}, {"key_down", "ctrl"}},
                            {{"at", c.pressAt + 50}, {"key_up", "ctrl"}}}));
    r.Run(5000);
    EXPECT_EQ(SaidToTheEnd(r), std::vector<std::string>(c.announcements, "It is a client. "))
        << c.pressAt << (c.midiClosed ? " without MIDI" : "");
  }
}

}  // namespace
}  // namespace orv::explore_test
