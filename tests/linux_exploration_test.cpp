// The exploration's rules over what the Linux accessibility helper answers: the Linux
// reading service fed with recorded answers, the program on the simulated desktop's other
// devices, so that what is said is what the Linux program says over the same objects.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/mouse.h"
#include "explore_fixture.h"
#include "explore/dispatcher.h"
#include "platform/linux/pure/linux_reading.h"
#include "scenario/run_description.h"
#include "scenario/runner.h"
#include "speech/text_preparation.h"

namespace orv {
namespace {

using lin::AccessibleAtPoint;
using lin::LookupStatus;
using sim::Json;

// AT-SPI role numbers, as the helper sends them.
constexpr std::int32_t kCheckBox = 7, kPasswordText = 40, kPushButton = 43, kRadioButton = 44, kSpinButton = 52,
                       kTerminal = 60, kText = 61, kToggleButton = 62, kParagraph = 73, kEntry = 79, kTreeItem = 91;
// AT-SPI state numbers, as bits of the helper's mask.
constexpr std::uint64_t Bit(int state) { return std::uint64_t{1} << state; }
constexpr std::uint64_t kEnabled = Bit(8) | Bit(24);  // enabled and sensitive
constexpr std::uint64_t kChecked = Bit(4), kExpandable = Bit(9), kExpanded = Bit(10), kIndeterminate = Bit(32);

AccessibleAtPoint Object(std::int32_t role, lin::ObjectKind kind, const std::string& name, const std::string& id) {
  AccessibleAtPoint a;
  a.status = LookupStatus::Found;
  a.pid = 4242;
  a.windowId = 77;
  a.windowTitle = "Groceries";
  a.windowType = "normal";
  a.application = "notes";
  a.role = role;
  a.kind = kind;
  a.name = name;
  a.objectId = id;
  a.states = kEnabled;
  return a;
}

// A text object with the line "Buy fresh bread" under both points, the pointer on "Buy" at
// the first and on "bread" at the second.
AccessibleAtPoint TextAt(std::int32_t role, std::int32_t offset) {
  AccessibleAtPoint a = Object(role, lin::ObjectKind::TextField, "Shopping", "text");
  const std::string line = "Buy fresh bread";
  const bool onBread = offset >= 10;
  a.text = lin::TextAtPoint{static_cast<std::int32_t>(line.size()), offset, 0, static_cast<std::int32_t>(line.size()),
                            line, onBread ? 10 : 0, onBread ? 15 : 3, onBread ? "bread" : "Buy", false};
  return a;
}

// The program, started and ready, reading the points through recorded answers.
class LinuxExploration {
 public:
  explicit LinuxExploration(std::map<std::pair<int, int>, AccessibleAtPoint> answers)
      : answers_(std::move(answers)),
        reading_([this](Point p) -> std::optional<AccessibleAtPoint> {
          if (busy.count({p.x, p.y})) return std::nullopt;  // the helper could not tell
          auto it = answers_.find({p.x, p.y});
          if (it == answers_.end()) return AccessibleAtPoint{};  // the bare desktop
          return it->second;
        }),
        session_(sim::SecondStart(Json{{"pointer", {799, 599}}}), reading_) {
    started = session_.Start();
    session_.desk().transcript.clear();
  }
  bool started = false;
  std::set<std::pair<int, int>> busy;  // points the helper gives no answer for

  // One identification with the pointer at p, as a moving tick makes it.
  void IdentifyAt(Point p) {
    session_.desk().MovePointer(session_.desk().now(), p);
    session_.mouse().PointerPos = p;
    session_.mouse().dispatcher.IdentifyObjectUnderPointer();
  }
  std::vector<std::string> Spoken() const { return session_.Spoken(); }
  sim::SimSession& session() { return session_; }
  std::map<std::pair<int, int>, AccessibleAtPoint>& answers() { return answers_; }

 private:
  std::map<std::pair<int, int>, AccessibleAtPoint> answers_;
  lin::LinuxReading reading_;
  sim::SimSession session_;
};

std::string Said(const std::string& text) { return PrepareSpeechText(text, false); }

TEST(LinuxExploration, EveryTextRoleIsReadByLineThenByWord) {
  const struct {
    const char* name;
    std::int32_t role;
  } roles[] = {{"text", kText},           {"entry", kEntry},         {"password text", kPasswordText},
               {"terminal", kTerminal},   {"paragraph", kParagraph}, {"spin button", kSpinButton}};
  for (const auto& r : roles) {
    SCOPED_TRACE(r.name);
    LinuxExploration run({{{100, 100}, TextAt(r.role, 1)}, {{180, 100}, TextAt(r.role, 11)}});
    ASSERT_TRUE(run.started);
    run.IdentifyAt({100, 100});
    run.IdentifyAt({180, 100});
    // The same word again says nothing; the line is not read again.
    run.IdentifyAt({180, 100});
    EXPECT_EQ(run.Spoken(), (std::vector<std::string>{Said("Buy fresh bread"), Said("bread")}));
  }
}

TEST(LinuxExploration, AOneLineTextWhoseCharactersHaveNoPlaceIsHeardByItsLine) {
  // GTK 4 places none of an entry's characters: the helper sends its line, no character.
  AccessibleAtPoint entry = Object(kText, lin::ObjectKind::TextField, "", "entry");
  entry.value = "Buy fresh bread";
  entry.text = lin::TextAtPoint{15, -1, 0, 15, "Buy fresh bread", 0, 0, "", false};
  AccessibleAtPoint other = entry;
  other.objectId = "entry2";
  other.value = other.text->line = "Milk";
  other.text->characterCount = other.text->lineEnd = 4;
  LinuxExploration run({{{100, 100}, entry}, {{140, 100}, entry}, {{100, 140}, other}});
  ASSERT_TRUE(run.started);
  run.IdentifyAt({100, 100});
  run.IdentifyAt({140, 100});  // along the same entry: no word to say, nothing again
  run.IdentifyAt({100, 140});
  EXPECT_EQ(run.Spoken(), (std::vector<std::string>{Said("Buy fresh bread"), Said("Milk")}));
}

TEST(LinuxExploration, ObjectsWithAStateAreHeardWithIt) {
  auto with = [](AccessibleAtPoint a, std::uint64_t states) {
    a.states |= states;
    return a;
  };
  const auto button = lin::ObjectKind::Button;
  const struct {
    const char* name;
    AccessibleAtPoint answer;
    const char* heard;
  } cases[] = {
      {"a check box", with(Object(kCheckBox, button, "Remember me", "c"), kChecked), "Remember me check box, checked"},
      {"an unchecked one", Object(kCheckBox, button, "Remember me", "c"), "Remember me check box, not checked"},
      {"a mixed one", with(Object(kCheckBox, button, "All", "c"), kIndeterminate), "All check box, partly checked"},
      {"a radio button", with(Object(kRadioButton, button, "Large", "r"), kChecked), "Large radio button, checked"},
      {"a pressed toggle", with(Object(kToggleButton, button, "Bold", "t"), kChecked), "Bold toggle button, pressed"},
      {"a toggle not pressed", Object(kToggleButton, button, "Bold", "t"), "Bold toggle button"},
      {"a greyed-out button", [&] {
         AccessibleAtPoint a = Object(kPushButton, button, "Save", "b");
         a.states = Bit(25);  // showing, neither enabled nor sensitive
         return a;
       }(), "Save button, unavailable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinuxExploration run({{{50, 60}, c.answer}});
    ASSERT_TRUE(run.started);
    run.IdentifyAt({50, 60});
    EXPECT_EQ(run.Spoken(), std::vector<std::string>{Said(c.heard)});
  }
}

TEST(LinuxExploration, ATreeRowIsHeardOpenOrClosed) {
  AccessibleAtPoint row = Object(kTreeItem, lin::ObjectKind::ListEntry, "Fruit", "row1");
  row.containerId = "tree";
  row.entry = lin::EntryAtPoint{0, 0, 4, -1};
  row.states |= kExpandable;
  AccessibleAtPoint open = row;
  open.objectId = "row2";
  open.name = "Vegetables";
  open.entry = lin::EntryAtPoint{1, 0, 4, -1};
  open.states |= kExpanded;
  LinuxExploration run({{{40, 10}, row}, {{40, 30}, open}});
  ASSERT_TRUE(run.started);
  run.IdentifyAt({40, 10});
  run.IdentifyAt({40, 30});
  EXPECT_EQ(run.Spoken(), (std::vector<std::string>{Said("Fruit, collapsed"), Said("Vegetables, expanded")}));
}

TEST(LinuxExploration, AButtonIsNamedByItsNameNotItsValue) {
  // A word processor's tool buttons tell a value of "0".
  AccessibleAtPoint tool = Object(kPushButton, lin::ObjectKind::Button, "New", "new");
  tool.value = "0";
  // A spin button's value is what it says.
  AccessibleAtPoint spin = Object(kSpinButton, lin::ObjectKind::Slider, "Copies", "spin");
  spin.value = "3";
  LinuxExploration run({{{10, 10}, tool}, {{60, 10}, spin}});
  ASSERT_TRUE(run.started);
  run.IdentifyAt({10, 10});
  run.IdentifyAt({60, 10});
  EXPECT_EQ(run.Spoken(), (std::vector<std::string>{Said("New button"), Said("3")}));
}

TEST(LinuxExploration, CtrlSaysTheRoleWithItsStateInTheSameWordsOnEveryRelease) {
  // The helper of a newer AT-SPI names a push button's role "button": the words come from the
  // role's number, and the lists to avoid know the object by its application and its role.
  AccessibleAtPoint box = Object(kCheckBox, lin::ObjectKind::Button, "Remember me", "c");
  box.roleName = "check box (as a newer release may word it)";
  box.states |= kChecked;
  LinuxExploration run({{{50, 60}, box}});
  ASSERT_TRUE(run.started);
  auto& desk = run.session().desk();
  // Ctrl pressed while the pointer settles.
  sim::ScheduleTimeline(desk, Json::array({{{"at", 0}, {"move", {50, 60}}}, {{"at", 150}, {"key_down", "ctrl"}},
                                           {{"at", 900}, {"key_up", "ctrl"}}}),
                        desk.now());
  ASSERT_TRUE(run.session().RunFor(1500));
  EXPECT_EQ(run.session().mouse().dispatcher.Object().classKey, "notes/CheckBox");
  const auto spoken = run.Spoken();
  ASSERT_GE(spoken.size(), 2u);
  EXPECT_EQ(spoken[0], Said("Remember me check box, checked"));
  EXPECT_EQ(spoken[1], "It is a check box, checked. ");
}

TEST(LinuxExploration, AClickThatTogglesTheObjectUnderTheRestingPointerIsHeardWithItsNewState) {
  LinuxExploration run({{{50, 60}, Object(kCheckBox, lin::ObjectKind::Button, "Remember me", "c")}});
  ASSERT_TRUE(run.started);
  auto& desk = run.session().desk();
  // Read, then at rest; then a click.
  sim::ScheduleTimeline(desk, Json::array({{{"at", 0}, {"move", {50, 60}}}, {{"at", 2000}, {"click", "left"}}}),
                        desk.now());
  // The box toggles as the button comes up over it, as a check box does.
  ASSERT_TRUE(run.session().RunFor(2070));
  run.answers()[{50, 60}].states |= kChecked;
  ASSERT_TRUE(run.session().RunFor(4000));
  const auto spoken = run.Spoken();
  ASSERT_FALSE(spoken.empty());
  // The box read, the click, and a moment later its new state, once.
  EXPECT_EQ(spoken, (std::vector<std::string>{Said("Remember me check box, not checked"), "Click",
                                               Said("Remember me check box, checked")}));
}

TEST(LinuxExploration, ALookupThatTellsNothingNewKeepsTheObjectReadLast) {
  // A menu whose lookups take about as long as the helper waits: answered at one tick, late
  // or not told at all (the helper still busy with the late one) at the next, over the same
  // window all along.
  AccessibleAtPoint item = Object(kPushButton, lin::ObjectKind::Button, "Open", "open");
  AccessibleAtPoint late;
  late.status = LookupStatus::Unanswered;
  late.pid = item.pid;
  late.windowId = item.windowId;
  late.windowTitle = item.windowTitle;
  late.windowType = item.windowType;
  AccessibleAtPoint other = Object(kPushButton, lin::ObjectKind::Button, "Save", "save");
  LinuxExploration run({{{20, 20}, item}});
  ASSERT_TRUE(run.started);
  for (int tick = 0; tick < 9; ++tick) {
    run.answers()[{20, 20}] = tick % 3 == 1 ? late : item;
    if (tick % 3 == 2) run.busy.insert({20, 20});
    run.IdentifyAt({20, 20});
    run.busy.clear();
  }
  // Another object of the window found after a late lookup is a new object.
  run.answers()[{20, 40}] = late;
  run.IdentifyAt({20, 40});
  run.answers()[{20, 40}] = other;
  run.IdentifyAt({20, 40});
  // A late lookup over another window is that window, named by its title.
  late.windowId = 78;
  late.windowTitle = "Recipes";
  run.answers()[{300, 40}] = late;
  run.IdentifyAt({300, 40});
  EXPECT_EQ(explore_test::EventSoundsHeard(run.session().desk()), (std::vector<std::string>(3, "NewWindow")));
  EXPECT_EQ(run.Spoken(), (std::vector<std::string>{Said("Open button"), Said("Save button"), Said("Recipes")}));
}

}  // namespace
}  // namespace orv
