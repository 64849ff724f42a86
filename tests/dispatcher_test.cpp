// The identification of the object under the pointer: captions, the task bar and the
// desktop, new windows, the lists of classes to avoid, the class log, the crash-report
// mode, the speaking rule, and windows that vanish in the middle of it all.
#include "explore/dispatcher.h"
#include "platform/windows/windows_reading.h"
#include "scenario/class_words.h"

#include "explore_fixture.h"
#include "platform/windows/win_constants.h"
#include "text/text.h"

namespace orv::explore_test {
namespace {

// An application window with a dialog panel holding a button, and the task bar.
Json AppAndTaskBar() {
  return Json::array(
      {{{"id", "app"},
        {"class", "Notepad"},
        {"text", "Untitled - Notepad"},
        {"rect", {100, 100, 400, 300}},
        {"children",
         {{{"id", "panel"},
           {"class", "#32770"},
           {"client_rect", {0, 0, 200, 100}},
           {"accessible", nullptr},
           {"children", {{{"id", "save"}, {"class", "Button"}, {"text", "Save"}, {"client_rect", {10, 10, 80, 30}}}}}}}}},
       {{"id", "tray"},
        {"class", "Shell_TrayWnd"},
        {"rect", {0, 540, 700, 40}},
        {"children",
         {{{"id", "start"}, {"class", "Button"}, {"text", "Start"}, {"client_rect", {0, 0, 60, 40}}},
          {{"id", "quick"}, {"class", "ToolbarWindow32"}, {"text", "Quick Launch"}, {"client_rect", {100, 0, 200, 40}}}}}}});
}
const Point kAppBody{300, 300};
const Point kSave{150, 125};
const Point kStart{30, 560};
const Point kQuickLaunch{150, 560};

TEST(ClassReaderTable, FirstMatchingTestOnTheLowerCaseClassNameWins) {
  struct Case {
    const char* lowerClass;
    ObjectKind reader;
  };
  const Case cases[] = {
      {"syslistview32", ObjectKind::Icon}, {"listbox", ObjectKind::ListEntry},
      {"combolistbox", ObjectKind::ListEntry},      {"tlistviewbox", ObjectKind::Icon},
      {"mylist", ObjectKind::Other},            {"combobox", ObjectKind::Other},
      {"systreeview32", ObjectKind::Other},     {"richedit20w", ObjectKind::Document},
      {"richeditbox", ObjectKind::Document},      {"teditbox", ObjectKind::TextField},
      {"myeditcontrol", ObjectKind::TextField},        {"edit", ObjectKind::Other},
      {"edittext", ObjectKind::Other},          {"thundertextbox", ObjectKind::TextField},
      {"button", ObjectKind::Button},             {"thunderrt6commandbutton", ObjectKind::Button},
      {"static", ObjectKind::Other},            {"notepad", ObjectKind::Other},
      {"", ObjectKind::Other},                  {"combobutton", ObjectKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseClassReader(c.lowerClass), c.reader) << c.lowerClass;
  // With several lines, the system's own text field is read like any other text field;
  // other classes go where their name sends them.
  const Case multiLine[] = {{"edit", ObjectKind::TextField},
                            {"edittext", ObjectKind::Other},
                            {"richedit20w", ObjectKind::Document},
                            {"static", ObjectKind::Other}};
  for (const auto& c : multiLine) EXPECT_EQ(ChooseClassReader(c.lowerClass, true), c.reader) << c.lowerClass;
}

TEST(Dispatcher, EnteringTheTaskBarPutsItsPrefixOnTheNextTextOnly) {
  ExploreRun r(Desktop(AppAndTaskBar()));
  ASSERT_TRUE(r.started);
  r.Timeline(Json::array({{{"at", 0}, {"move", {kSave.x, kSave.y}}},
                          {{"at", 400}, {"move", {kStart.x, kStart.y}}},
                          {{"at", 800}, {"move", {kQuickLaunch.x, kQuickLaunch.y}}},
                          {{"at", 1200}, {"move", {kSave.x, kSave.y}}},
                          {{"at", 1600}, {"move", {kStart.x, kStart.y}}}}));
  r.Run(900);
  EXPECT_EQ(r.m().dispatcher.TopWindowCaption, "TaskBar");
  r.Run(1200);
  const std::vector<std::string> expected{Said("Save button"), "Tasck-Bar-" + Said("Start button"),
                                          Said("Quick Launch, client area"), Said("Save button"),
                                          "Tasck-Bar-" + Said("Start button")};
  EXPECT_EQ(r.Spoken(), expected);
  EXPECT_EQ(r.m().prep.SpeechPrefix, "");
}

TEST(Dispatcher, AChildOfAnOrdinaryWindowHasNoCaption) {
  ExploreRun r(Desktop(AppAndTaskBar()));
  r.IdentifyAt(kAppBody);
  r.IdentifyAt(kSave);
  auto& d = r.m().dispatcher;
  EXPECT_EQ(d.LastCaption, "");
  EXPECT_EQ(d.TopWindowCaption, "");
  EXPECT_EQ(d.mOfficialClassName, "Button");
  EXPECT_EQ(r.Spoken(), (std::vector<std::string>{Said("Untitled - Notepad, client area"), Said("Save button")}));
}

// The task bar as a current system lays it out: the program buttons three levels down,
// the clock two levels down.
Json DeepTaskBar() {
  return Json::array(
      {{{"id", "tray"},
        {"class", "Shell_TrayWnd"},
        {"rect", {0, 540, 800, 40}},
        {"children",
         {{{"id", "rebar"},
           {"class", "ReBarWindow32"},
           {"client_rect", {60, 0, 500, 40}},
           {"children",
            {{{"id", "tasks"},
              {"class", "MSTaskSwWClass"},
              {"client_rect", {0, 0, 500, 40}},
              {"children", {{{"id", "firefox"}, {"class", "Button"}, {"text", "Firefox"}, {"client_rect", {0, 0, 100, 40}}}}}}}}},
          {{"id", "notify"},
           {"class", "TrayNotifyWnd"},
           {"client_rect", {700, 0, 100, 40}},
           {"children", {{{"id", "clock"}, {"class", "TrayClockWClass"}, {"text", "3:45 PM"}, {"client_rect", {20, 0, 80, 40}}}}}}}}}});
}

TEST(Dispatcher, TheTaskBarIsFoundFromDeepDownAndOnlyTheClocksOwnTextIsAClockReading) {
  Json windows = AppAndTaskBar();
  windows.erase(1);  // the flat task bar
  for (auto& w : DeepTaskBar()) windows.push_back(w);
  ExploreRun r(Desktop(windows));
  r.Timeline(Json::array({{{"at", 0}, {"move", {kSave.x, kSave.y}}},
                          {{"at", 300}, {"move", {80, 560}}},   // a program's button on the task bar
                          {{"at", 700}, {"move", {750, 560}}},  // the clock
                          {{"at", 1200}, {"shortcut", "F12"}},
                          {{"at", 1500}, {"key_down", "shift"}},
                          {{"at", 1550}, {"key_down", "ctrl"}},
                          {{"at", 1600}, {"key_up", "ctrl"}},
                          {{"at", 1650}, {"key_up", "shift"}}}));
  r.Run(2500);
  // The program's own words over the clock stay words: "speeding up voice" and "The" are
  // not read as times (they came out spelled, after "System Clock, ").
  const std::vector<std::string> expected{Said("Save button"), "Tasck-Bar-" + Said("Firefox button"),
                                          Said("System Clock, 3 fourty- 5 PM"), Said("speeding up voice"),
                                          Said("The"), "Top Window is TaskBar"};
  EXPECT_EQ(r.Spoken(), expected);
}

TEST(Dispatcher, CtrlShiftOverAProgramsWindowNamesItsTitle) {
  ExploreRun r(Desktop(AppAndTaskBar()));
  r.Timeline(Json::array({{{"at", 0}, {"move", {kSave.x, kSave.y}}},
                          {{"at", 500}, {"key_down", "shift"}},
                          {{"at", 550}, {"key_down", "ctrl"}},
                          {{"at", 600}, {"key_up", "ctrl"}},
                          {{"at", 650}, {"key_up", "shift"}},
                          // (the announcement is said to its end: about 1.3 s)
                          {{"at", 2500}, {"move", {kStart.x, kStart.y}}},
                          {{"at", 3000}, {"key_down", "shift"}},
                          {{"at", 3050}, {"key_down", "ctrl"}},
                          {{"at", 3100}, {"key_up", "ctrl"}},
                          {{"at", 3150}, {"key_up", "shift"}}}));
  r.Run(5000);
  // The button lies two levels inside the program's window; the task bar keeps its word.
  const std::vector<std::string> expected{Said("Save button"), Said("The"), "Top Window is Untitled - Notepad",
                                          "Tasck-Bar-" + Said("Start button"), Said("The"), "Top Window is TaskBar"};
  EXPECT_EQ(r.Spoken(), expected);
}

TEST(TopWindow, IsNamedWhicheverOfCtrlAndShiftGoesDownFirst) {
  ExploreRun r(Desktop(AppAndTaskBar()));
  // Ctrl first, then Shift while Ctrl is held: the button is described by Ctrl, then the
  // window is named.
  r.Timeline(Json::array({{{"at", 0}, {"move", {kSave.x, kSave.y}}},
                          {{"at", 150}, {"key_down", "ctrl"}},
                          {{"at", 1500}, {"key_down", "shift"}},
                          {{"at", 1550}, {"key_up", "shift"}},
                          {{"at", 1600}, {"key_up", "ctrl"}}}));
  r.Run(4000);
  // (after Ctrl's answer the button is read again, as after every spoken answer)
  const std::vector<std::string> expected{Said("Save button"), "It is a client. ", Said("Save button"), Said("The"),
                                          "Top Window is Untitled - Notepad"};
  EXPECT_EQ(r.Spoken(), expected);
}

// Notepad's text: a standard "Edit" of several lines, and a one-line "Edit" beside it.
Json NotepadWindows() {
  return Json::array(
      {{{"id", "notepad"},
        {"class", "Notepad"},
        {"text", "notes.txt - Notepad"},
        {"rect", {100, 100, 600, 300}},
        {"children",
         {{{"id", "text"},
           {"class", "Edit"},
           {"style", win::ES_MULTILINE | 0x50200000u},
           {"text", "The quick brown fox\r\njumps over the lazy dog\r\nPack my box with five dozen jugs\r\n"},
           {"client_rect", {0, 0, 400, 200}},
           {"control", {{"kind", "edit"}}}},
          {{"id", "find"},
           {"class", "Edit"},
           {"style", 0x50010080u},
           {"text", "lazy dog"},
           {"client_rect", {420, 0, 160, 20}},
           {"control", {{"kind", "edit"}, {"label", "Find what"}}}}}}}});
}
// The middle of character `column` of line `row` of Notepad's text.
Json NotepadAt(int column, int row) { return Json::array({100 + 8 * column + 3, 100 + 16 * row + 5}); }

TEST(Dispatcher, AMultiLineEditIsReadLineByLineAndWordByWordAOneLineEditIsDescribed) {
  ExploreRun r(Desktop(NotepadWindows()));
  r.Timeline(Json::array({{{"at", 0}, {"move", NotepadAt(2, 0)}},
                          {{"at", 200}, {"move", NotepadAt(2, 1)}},
                          {{"at", 400}, {"move", NotepadAt(6, 1)}},   // first letter of "over"
                          {{"at", 600}, {"move", NotepadAt(12, 1)}},  // "the"
                          {{"at", 800}, {"move", NotepadAt(3, 2)}},
                          {{"at", 1000}, {"move", {530, 110}}}}));    // the one-line field
  r.Run(1500);
  const std::vector<std::string> expected{Said("The quick brown fox"), Said("jumps over the lazy dog"), Said(" over"),
                                          Said(" the"), Said("Pack my box with five dozen jugs"), Said("lazy dog")};
  EXPECT_EQ(r.Spoken(), expected);
}

// The desktop: "Program Manager" holding the view host, which holds the icon view and two
// windows of the desktop itself, one with a text (and a child) and one with none.
Json DesktopWindows() {
  return Json::array(
      {{{"id", "progman"},
        {"class", "Progman"},
        {"text", "Program Manager"},
        {"rect", {0, 0, 800, 500}},
        {"children",
         {{{"id", "host"},
           {"class", "SHELLDLL_DefView"},
           {"client_rect", {0, 0, 800, 500}},
           {"children",
            {{{"id", "icons"}, {"class", "SysListView32"}, {"client_rect", {0, 0, 400, 500}}, {"accessible", nullptr}},
             {{"id", "weather"},
              {"class", "Static"},
              {"text", "  Weather  "},
              {"client_rect", {450, 0, 100, 100}},
              {"accessible", {{"name", "Sunny"}, {"role", 41}}},
              {"children",
               {{{"id", "rain"}, {"class", "Static"}, {"text", "Rain later"}, {"client_rect", {0, 50, 100, 50}}}}}},
             {{"id", "server"},
              {"class", "Internet Explorer_Server"},
              {"client_rect", {600, 0, 100, 100}},
              {"accessible", nullptr}}}}}}}}});
}

// The icon view as start-up finds it.
void FindIconView(ExploreRun& r) {
  r.m().icons.DesktopViewHost = r.hwnd("host");
  r.m().icons.DesktopListView = r.hwnd("icons");
}

TEST(Dispatcher, AWindowOnTheDesktopIsAnnouncedByItsTextElseItsClass) {
  ExploreRun r(Desktop(DesktopWindows()));
  FindIconView(r);
  r.IdentifyAt({460, 10});   // the weather window: its trimmed text, then its description
  r.IdentifyAt({610, 10});   // no text: the class name, which reads as the class words
  r.IdentifyAt({460, 60});   // a child of the weather window lies in the same area
  r.IdentifyAt({470, 70});   // moving on inside it: the caption is not said again
  const std::string classWords = SpokenClassNameFor("Internet Explorer_Server", false);
  const std::vector<std::string> expected{Said("Weather"), Said("Sunny"), Said("It is a " + classWords),
                                          Said("Weather"), Said("Rain later, client area")};
  EXPECT_EQ(r.Spoken(), expected);
  EXPECT_EQ(r.m().dispatcher.LastCaption, "Weather");
}

TEST(Dispatcher, OverTheIconViewClassOnlyTextsSaySomethingNowhereElse) {
  ExploreRun r(Desktop(DesktopWindows()));
  FindIconView(r);
  auto& d = r.m().dispatcher;
  r.IdentifyAt({100, 100});
  EXPECT_TRUE(d.OverDesktopIcons);
  EXPECT_EQ(d.LastCaption, "");
  d.SpeakObjectText("SysListView32");
  d.SpeakObjectText("   ");
  EXPECT_FALSE(r.m().controls.DescribeControl(r.hwnd("icons")));
  EXPECT_TRUE(r.Spoken().empty());
  // The same texts over the view host (not the icon view) give the class words.
  r.IdentifyAt({790, 400});
  EXPECT_FALSE(d.OverDesktopIcons);
  EXPECT_TRUE(d.WasOverDesktopIcons);
  // The desktop's word, waiting since the pointer arrived on the icon view, rides on it.
  EXPECT_EQ(r.Spoken(),
            std::vector<std::string>{"Desktop, " + Said("It is a " + SpokenClassNameFor("SHELLDLL_DefView", false))});
}

TEST(Dispatcher, NoWindowUnderThePointerIsNotTheIconViewThatWasNeverFound) {
  ExploreRun r(Desktop(Json::array()));
  ASSERT_EQ(r.m().icons.DesktopListView, 0u);
  r.IdentifyAt({10, 10});
  EXPECT_EQ(r.m().dispatcher.CurrentWindow, 0u);
  EXPECT_FALSE(r.m().dispatcher.OverDesktopIcons);
}

TEST(Dispatcher, CtrlShiftOverTheIconViewNamesTheDesktop) {
  ExploreRun r(Desktop(DesktopWindows()));
  FindIconView(r);
  r.Timeline(Json::array({{{"at", 0}, {"move", {100, 100}}},
                          {{"at", 100}, {"key_down", "shift"}},
                          {{"at", 150}, {"key_down", "ctrl"}},
                          {{"at", 250}, {"key_up", "ctrl"}},
                          {{"at", 260}, {"key_up", "shift"}}}));
  r.Run(3000);
  // Resting on the empty desktop says its word; the announcement lets it be said again.
  EXPECT_EQ(r.Spoken(), (std::vector<std::string>{Said("Desktop "), Said("The"), "Top Window is DeskTop",
                                                  Said("Desktop ")}));
  EXPECT_FALSE(r.m().AnnouncingTopWindow);
}

TEST(Dispatcher, NewWindowIsDecidedOncePerWindowEntered) {
  ExploreRun r(Desktop(AppAndTaskBar()));
  auto& d = r.m().dispatcher;
  struct Step {
    Point at;
    bool isNew;
  };
  const Step steps[] = {{kAppBody, true},  {{310, 310}, false}, {kSave, true},
                        {{151, 126}, false}, {kAppBody, true},  {kAppBody, false}};
  Hwnd previous = d.CurrentWindow;
  std::size_t sounds = 0;
  for (const auto& s : steps) {
    r.IdentifyAt(s.at);
    EXPECT_EQ(d.IsNewWindow, s.isNew) << s.at.x << "," << s.at.y;
    if (s.isNew) ++sounds;
    EXPECT_EQ(r.Sounds(), std::vector<std::string>(sounds, "NewWindow")) << s.at.x << "," << s.at.y;
    EXPECT_EQ(d.PreviousWindow, previous);
    EXPECT_EQ(d.LastWindow, d.CurrentWindow);
    previous = d.CurrentWindow;
  }
}

TEST(Dispatcher, ANewWindowMakesTheNextEditReadingSpeakAWholeLine) {
  ExploreRun r(Desktop(Json::array(
      {{{"id", "app"}, {"class", "Notepad"}, {"rect", {100, 100, 400, 300}},
        {"children", {{{"id", "edit"}, {"class", "Edit"}, {"client_rect", {0, 0, 200, 100}}}}}}})));
  auto& edits = r.m().edits;
  r.IdentifyAt({150, 150});  // a new edit control
  EXPECT_EQ(edits.LastEditLine, -4);
  edits.LastEditLine = 7;     // as the edit reader leaves it
  r.IdentifyAt({151, 150});  // the same control: the line is kept
  EXPECT_EQ(edits.LastEditLine, 7);
  r.IdentifyAt({400, 300});  // neither "text" nor "edit"
  EXPECT_EQ(edits.LastEditLine, -1);
}

TEST(Dispatcher, ListedClassesGetOnlyTheSafeReading) {
  struct Case {
    const char* accList;
    const char* list;
    bool badAcc, bad;
    std::string spoken;        // what the identification over the button says
    std::string maccTextAfter;  // what the accessibility reading left
  };
  const Case cases[] = {
      // No accessibility reading: the class name only, the earlier reading stays.
      {",^Static,,^Button,", "", true, false, Said("Button"), "Untitled - Notepad"},
      // The accessibility reading only, without the button reader's word.
      {"", ",Edit,,Button,", false, true, Said("Save"), "Save"},
      // Listed in both: the first list wins.
      {",^Button,", ",Button,", true, false, Said("Button"), "Untitled - Notepad"},
      // Entries are whole class names.
      {",^MyButton,", ",Buttons,,button,", false, false, Said("Save button"), "Save"},
  };
  for (const auto& c : cases) {
    ExploreRun r(Desktop(AppAndTaskBar()));
    auto& d = r.m().dispatcher;
    r.IdentifyAt(kAppBody);
    r.desk().transcript.clear();
    r.m().badClasses.BadAccClassList = c.accList;
    r.m().badClasses.BadClassList = c.list;
    const Hwnd app = d.LastWindow;
    r.m().SetTimer1(false);
    r.IdentifyAt(kSave);
    EXPECT_TRUE(r.m().Timer1Enabled());
    EXPECT_EQ(d.IsBadAccClass, c.badAcc) << c.accList << " " << c.list;
    EXPECT_EQ(d.IsBadClass, c.bad) << c.accList << " " << c.list;
    EXPECT_EQ(r.Spoken(), std::vector<std::string>{c.spoken}) << c.accList << " " << c.list;
    EXPECT_EQ(r.m().acc.maccText, c.maccTextAfter);
    // A listed class gets no window, caption or reader handling.
    if (c.badAcc || c.bad) {
      EXPECT_EQ(d.LastWindow, app);
      EXPECT_TRUE(r.Sounds().empty());
    } else {
      EXPECT_EQ(r.Sounds(), std::vector<std::string>{"NewWindow"});
    }
    EXPECT_EQ(d.mOfficialClassName, "Button");
  }
}

TEST(Dispatcher, CarefulNotesModeLogsTheClassAroundTheAccessibilityReading) {
  ExploreRun r(Desktop(AppAndTaskBar()));
  r.m().runStatus.RunStatus = "logging";
  r.IdentifyAt(kSave);
  const std::string log = "C:\\Program Files\\Orvella\\ClassName.txt";
  using Writes = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(r.Writes("ClassName.txt"), (Writes{{log, "Button\r\n"}, {log, "^Button\r\n"}, {log, "Button\r\n"}}));
  // The log only has to outlive the program's own crash: no write of it waits for the disk
  // or goes through a new file renamed over the old one.
  int flushedAndRenamed = 0;
  for (const auto& e : r.session.Events("file_write")) {
    if (text::Contains(e.value("path", std::string()), "ClassName.txt") && e.value("atomic", true)) ++flushedAndRenamed;
  }
  EXPECT_EQ(flushedAndRenamed, 0);
  // A class whose accessibility reading crashed before is logged once.
  r.desk().transcript.clear();
  r.m().badClasses.BadAccClassList = ",^Notepad,";
  r.IdentifyAt(kAppBody);
  EXPECT_EQ(r.Writes("ClassName.txt"), (Writes{{log, "Notepad\r\n"}}));
  // Outside the mode nothing is logged.
  r.desk().transcript.clear();
  r.m().runStatus.RunStatus = "running";
  r.IdentifyAt(kSave);
  EXPECT_TRUE(r.Writes("ClassName.txt").empty());
}

TEST(Dispatcher, CrashReportModeSpeaksTheAccessibleTextAndSkipsTheRest) {
  for (const bool shift : {false, true}) {
    ExploreRun r(Desktop(DesktopWindows()));
    FindIconView(r);
    auto& d = r.m().dispatcher;
    r.m().crashReport.CrashReportMode = true;
    if (shift) r.desk().KeyDown(r.desk().now(), win::VK_SHIFT);
    r.m().SetTimer1(false);
    r.IdentifyAt({460, 60});  // a window on the desktop: no caption, no reader
    EXPECT_TRUE(r.m().Timer1Enabled());
    // The accessible text is the last thing said, after the report's own words when Shift
    // makes one; without Shift nothing else is said and the mode stays on.
    ASSERT_FALSE(r.Spoken().empty());
    EXPECT_EQ(r.Spoken().back(), PrepareSpeechText("Rain later", shift)) << shift;
    if (!shift) {
      EXPECT_EQ(r.Spoken().size(), 1u);
      EXPECT_TRUE(r.m().crashReport.CrashReportMode);
    }
    EXPECT_EQ(d.LastCaption, "");
    EXPECT_EQ(d.LastWindow, 0u);
    EXPECT_FALSE(d.IsNewWindow);
    EXPECT_TRUE(r.Sounds().empty());
    EXPECT_EQ(r.m().acc.maccText, "Rain later");
  }
}

TEST(Dispatcher, TheSafeReadingsAreCutLikeEveryOtherReading) {
  // A document whose accessible text is the whole document: 40 lines, one of them long.
  std::string document = "Dear friend,\r\n";
  std::string longLine;
  for (int i = 0; i < 30; ++i) longLine += "word" + std::to_string(i) + " ";
  for (int i = 0; i < 39; ++i) document += (i == 0 ? longLine : "More text on line " + std::to_string(i)) + "\r\n";
  struct Case {
    const char* mode;
    std::string value;
    std::string spoken;
  };
  const Case cases[] = {{"avoided", document, Said("Dear friend,")},
                        {"crash report", document, Said("Dear friend,")},
                        {"avoided", longLine, Said(longLine.substr(0, 133))},
                        {"crash report", longLine, Said(longLine.substr(0, 133))}};
  for (const auto& c : cases) {
    ExploreRun r(Desktop(Json::array({{{"id", "doc"},
                                       {"class", "DocumentView"},
                                       {"rect", {0, 0, 300, 300}},
                                       {"accessible", {{"name", "Letter"}, {"role", 15}, {"value", c.value}}}}})));
    if (std::string(c.mode) == "avoided") {
      r.m().badClasses.BadClassList = ",DocumentView,";
    } else {
      r.m().crashReport.CrashReportMode = true;
    }
    r.IdentifyAt({10, 10});
    EXPECT_EQ(r.Spoken(), std::vector<std::string>{c.spoken}) << c.mode << " " << c.value.size();
  }
}

TEST(SpeakObjectText, ALineIsTheSameTextWithOrWithoutItsLineBreak) {
  ExploreRun r(Desktop(Json::array({{{"id", "doc"}, {"class", "RichEdit20W"}, {"rect", {0, 0, 100, 100}}}})));
  r.IdentifyAt({10, 10});
  r.desk().transcript.clear();
  auto& d = r.m().dispatcher;
  d.SpeakObjectText("Dear friend\r");
  d.SpeakObjectText("Dear friend");
  d.SpeakObjectText("Dear friend\r\nThe garden is green");
  EXPECT_EQ(r.Spoken(), std::vector<std::string>{Said("Dear friend")});
  // Spelled, the line ends with its last letter, not with a spoken blank.
  r.desk().KeyDown(r.desk().now(), win::VK_SHIFT);
  d.SpeakObjectText("Hi\r");
  EXPECT_EQ(r.Spoken().back(), "Capitl H i");
}

TEST(SpeakObjectText, OneLineOfAtMost133CharactersElseTheClassWords) {
  std::string long200;
  for (int i = 0; i < 20; ++i) long200 += "abcdefghi ";
  struct Case {
    std::string text;
    std::string spoken;  // "" for silence
  };
  const std::string classWords = Said("It is a " + SpokenClassNameFor("Static", false));
  const Case cases[] = {
      {long200, Said(long200.substr(0, 133))},
      // The line break itself is never spoken, whichever form it has.
      {"abc\r\ndef", Said("abc")},
      {"abc\ndef\rghi", Said("abc")},
      {"abc\rdef\nghi", Said("abc")},
      {"\r\nabc", classWords},
      {"Static", classWords},
      {"   ", classWords},
      {"", classWords},
      {"static", Said("static")},
  };
  for (const auto& c : cases) {
    ExploreRun r(Desktop(Json::array({{{"id", "label"}, {"class", "Static"}, {"rect", {0, 0, 100, 100}}}})));
    r.IdentifyAt({10, 10});
    r.desk().transcript.clear();
    r.m().speech.LastSpokenText.clear();
    r.m().dispatcher.SpeakObjectText(c.text);
    EXPECT_EQ(r.Spoken(), std::vector<std::string>{c.spoken}) << c.text;
  }
}

TEST(Dispatcher, LongAndMultiLineWindowTextsAreCutBeforeSpeech) {
  std::string long200;
  for (int i = 0; i < 20; ++i) long200 += "abcdefghi ";
  ExploreRun r(Desktop(Json::array(
      {{{"id", "long"}, {"class", "Static"}, {"text", long200}, {"rect", {0, 0, 100, 100}}, {"accessible", nullptr}},
       {{"id", "lines"},
        {"class", "Static"},
        {"text", "abc\r\ndef"},
        {"rect", {200, 0, 100, 100}},
        {"accessible", nullptr}}})));
  r.IdentifyAt({10, 10});
  r.IdentifyAt({210, 10});
  EXPECT_EQ(r.Spoken(), (std::vector<std::string>{Said(long200.substr(0, 133)), Said("abc")}));
}

// Whatever call a window vanishes at, the identification goes on with what it has, nothing
// is left open, the poll timer runs again and the next window is read as usual.
TEST(Dispatcher, AWindowThatVanishesMidwayNeverStopsThePollLoop) {
  for (const char* vanishing : {"save", "panel", "app"}) {
    for (int calls = 0; calls <= 16; ++calls) {
      Json windows = AppAndTaskBar();
      windows.push_back({{"id", "other"}, {"class", "Static"}, {"text", "Other"}, {"rect", {600, 0, 100, 100}}});
      ExploreRun r(Desktop(windows));
      r.window(vanishing).vanishAfterCalls = calls;
      r.m().SetTimer1(false);
      r.IdentifyAt(kSave);
      const std::string label = std::string(vanishing) + " after " + std::to_string(calls);
      EXPECT_TRUE(r.m().Timer1Enabled()) << label;
      EXPECT_TRUE(r.desk().blocks.empty()) << label;
      EXPECT_EQ(r.desk().accessibleObjectsAlive, 0) << label;
      // The program goes on ticking and reads the next window.
      r.Timeline(Json::array({{{"at", 0}, {"move", {610, 10}}}}));
      r.Run(200);
      ASSERT_FALSE(r.Spoken().empty()) << label;
      EXPECT_EQ(r.Spoken().back(), Said("Other, client area")) << label;
      EXPECT_EQ(r.m().dispatcher.mOfficialClassName, "Static") << label;
    }
  }
}

TEST(Dispatcher, FailingAccessiblePropertiesFallBackToTheWindowText) {
  ExploreRun r(Desktop(Json::array({{{"id", "label"},
                                     {"class", "Static"},
                                     {"text", "Ready"},
                                     {"rect", {0, 0, 100, 100}},
                                     {"accessible",
                                      {{"name", "Status"},
                                       {"role", 41},
                                       {"value", "x"},
                                       {"fail", {"name", "value", "role", "description"}}}}}})));
  r.m().SetTimer1(false);
  r.IdentifyAt({10, 10});
  EXPECT_TRUE(r.m().Timer1Enabled());
  EXPECT_EQ(r.m().acc.maccText, "");
  EXPECT_EQ(r.Spoken(), std::vector<std::string>{Said("Ready")});
}

}  // namespace
}  // namespace orv::explore_test
