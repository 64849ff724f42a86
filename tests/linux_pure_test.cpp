// The Linux backend's pure pieces: clicks from raw button events, MIDI bytes for the
// synthesizer, the speech scales, where the files live, the autostart entry, the panel
// planned for GTK, and the conversation with the accessibility helper.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "platform/linux/pure/answer_reading.h"
#include "platform/linux/pure/atspi_roles.h"
#include "platform/linux/pure/linux_reading.h"
#include "platform/linux/pure/autostart_entry.h"
#include "platform/linux/pure/clicks.h"
#include "platform/linux/pure/kwin_report.h"
#include "platform/linux/pure/lookup_wire.h"
#include "platform/linux/pure/midi.h"
#include "platform/linux/pure/panel_plan.h"
#include "platform/linux/pure/speech_scales.h"
#include "platform/linux/pure/utf8_text.h"
#include "platform/linux/pure/xdg.h"

namespace orv::lin {
namespace {

// --- clicks -------------------------------------------------------------------------------

TEST(LinuxClicks, PhysicalButtonsMapToLogicalOnesAndOnlyTheFirstThreeClick) {
  const std::vector<std::uint8_t> standard = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<std::uint8_t> leftHanded = {3, 2, 1, 4, 5, 6, 7, 8, 9};
  const std::vector<std::uint8_t> disabledMiddle = {1, 0, 3};
  struct Case {
    const std::vector<std::uint8_t>* map;
    std::uint32_t physical;
    std::optional<Button> logical;
  };
  const Case cases[] = {
      {&standard, 1, Button::Left},      {&standard, 2, Button::Middle},   {&standard, 3, Button::Right},
      {&standard, 4, std::nullopt},      {&standard, 5, std::nullopt},     {&standard, 6, std::nullopt},
      {&standard, 7, std::nullopt},      {&standard, 8, std::nullopt},     {&standard, 0, std::nullopt},
      {&standard, 10, std::nullopt},     {&leftHanded, 1, Button::Right},  {&leftHanded, 3, Button::Left},
      {&disabledMiddle, 2, std::nullopt}, {&disabledMiddle, 4, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LogicalButton(c.physical, *c.map), c.logical) << "physical " << c.physical;
  }
}

struct Raw {
  Button button;
  bool down;
  std::int32_t x, y;
  std::uint32_t time;
};

TEST(LinuxClicks, SecondPressWithinTimeAndDistanceIsADoubleClick) {
  using enum ClickKind;
  const DoubleClickLimits limits{400, 5};
  const Button L = Button::Left, R = Button::Right, M = Button::Middle;
  struct Case {
    const char* name;
    std::vector<Raw> events;
    std::vector<ClickEvent> reported;
  };
  const std::vector<Case> cases = {
      {"left double click",
       {{L, true, 100, 100, 1000}, {L, false, 100, 100, 1060}, {L, true, 103, 96, 1140}, {L, false, 103, 96, 1200}},
       {{L, Down}, {L, Up}, {L, Double}, {L, Up}}},
      {"right and middle double clicks",
       {{R, true, 5, 5, 0}, {R, false, 5, 5, 40}, {R, true, 5, 5, 90}, {M, true, 9, 9, 900}, {M, true, 9, 9, 950}},
       {{R, Down}, {R, Up}, {R, Double}, {M, Down}, {M, Double}}},
      {"just inside the time", {{L, true, 0, 0, 1000}, {L, true, 0, 0, 1399}}, {{L, Down}, {L, Double}}},
      {"at the time, too late", {{L, true, 0, 0, 1000}, {L, true, 0, 0, 1400}}, {{L, Down}, {L, Down}}},
      {"just inside the distance", {{L, true, 50, 50, 0}, {L, true, 55, 45, 100}}, {{L, Down}, {L, Double}}},
      {"beyond the distance", {{L, true, 50, 50, 0}, {L, true, 56, 50, 100}, {L, true, 56, 57, 200}},
       {{L, Down}, {L, Down}, {L, Down}}},
      {"another button in between", {{L, true, 0, 0, 0}, {R, true, 0, 0, 50}, {L, true, 0, 0, 100}},
       {{L, Down}, {R, Down}, {L, Down}}},
      {"a third press starts a new pair", {{L, true, 0, 0, 0}, {L, true, 0, 0, 100}, {L, true, 0, 0, 200}, {L, true, 0, 0, 300}},
       {{L, Down}, {L, Double}, {L, Down}, {L, Double}}},
      {"the server clock wraps", {{L, true, 0, 0, 0xFFFFFF00u}, {L, true, 0, 0, 0x40}}, {{L, Down}, {L, Double}}},
      {"releases never pair", {{L, false, 0, 0, 0}, {L, false, 0, 0, 10}}, {{L, Up}, {L, Up}}},
  };
  for (const auto& c : cases) {
    ClickPairer pairer;
    std::vector<ClickEvent> got;
    for (const auto& e : c.events) got.push_back(pairer.Report(e.button, e.down, e.x, e.y, e.time, limits));
    EXPECT_EQ(got, c.reported) << c.name;
  }
}

TEST(LinuxClicks, TheDesktopsDoubleClickTimeIsUsed) {
  ClickPairer pairer;
  const DoubleClickLimits slow{1200, 5};
  pairer.Report(Button::Left, true, 0, 0, 0, slow);
  EXPECT_EQ(pairer.Report(Button::Left, true, 0, 0, 1000, slow).kind, ClickKind::Double);
  EXPECT_EQ(DoubleClickLimits{}.timeMs, 400u);
}

// --- MIDI -----------------------------------------------------------------------------------

TEST(LinuxMidi, ShortMessagesKeepTheLowSevenBitsOfEachDataByte) {
  using enum MidiKind;
  struct Case {
    std::uint8_t status, d1, d2;
    MidiAction action;
  };
  const Case cases[] = {
      {0x9D, 60, 100, {NoteOn, 13, 60, 100}},
      {0x8E, 48, 0, {NoteOff, 14, 48, 0}},
      {0x9C, 204, 127, {NoteOn, 12, 76, 127}},    // 204 = 128 + 76
      {0xCD, 128, 0, {Program, 13, 0, 0}},         // program 128 reaches the synthesizer as 0
      {0xCD, 255, 9, {Program, 13, 127, 0}},       // a program change has one data byte
      {0xBD, 7, 200, {Control, 13, 7, 72}},
      {0xAD, 60, 5, {KeyPressure, 13, 60, 5}},
      {0xDD, 130, 5, {ChannelPressure, 13, 2, 0}},
      {0xED, 0x7F, 0x7F, {PitchBend, 13, 16383, 0}},
      {0xE0, 0x00, 0x40, {PitchBend, 0, 8192, 0}},
      {0x3C, 60, 100, {None, 0, 0, 0}},            // no status byte
      {0xF8, 0, 0, {None, 0, 0, 0}},               // system messages are not the synthesizer's
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeShortMessage(c.status, c.d1, c.d2), c.action) << int(c.status) << " " << int(c.d1);
  }
}

TEST(LinuxMidi, FluidR3IsPreferredThenTimGM6mbAndANamedFontIsTakenAsItIs) {
  const auto existing = [](std::set<std::string> files) {
    return [files](const std::string& p) { return files.count(p) > 0; };
  };
  const std::string fluid = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  const std::string tim = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  EXPECT_EQ(ChooseSoundFont("", existing({fluid, tim})), fluid);
  EXPECT_EQ(ChooseSoundFont("", existing({tim})), tim);
  EXPECT_EQ(ChooseSoundFont("", existing({"/usr/share/sounds/sf2/default-GM.sf2"})),
            "/usr/share/sounds/sf2/default-GM.sf2");
  EXPECT_EQ(ChooseSoundFont("", existing({})), std::nullopt);
  EXPECT_EQ(ChooseSoundFont("/home/u/my.sf2", existing({fluid})), "/home/u/my.sf2");
}

// --- speech scales ------------------------------------------------------------------------

TEST(LinuxSpeechScales, RateVolumeAndVoicesMapOntoSpeechDispatchersScales) {
  const std::pair<int, int> rates[] = {{-10, -100}, {0, 0}, {3, 30}, {10, 100}, {-15, -100}, {12, 100}};
  for (const auto& [rate, speechd] : rates) EXPECT_EQ(SpeechdRateForProgramRate(rate), speechd) << rate;
  // The stored percentage is rate x 5 + 50: both ways give the same speed.
  for (int rate = -10; rate <= 10; ++rate) {
    EXPECT_EQ(SpeechdRateForSpeedPercent(rate * 5 + 50), SpeechdRateForProgramRate(rate)) << rate;
  }
  EXPECT_EQ(SpeechdRateForSpeedPercent(0), -100);
  EXPECT_EQ(SpeechdRateForSpeedPercent(130), 100);
  const std::pair<int, int> volumes[] = {{100, 0}, {80, -20}, {0, -100}, {150, 0}, {-5, -100}};
  for (const auto& [percent, speechd] : volumes) EXPECT_EQ(SpeechdVolumeForPercent(percent), speechd) << percent;
  EXPECT_EQ(VoiceTypeForSelection(0), VoiceType::Female1);
  EXPECT_EQ(VoiceTypeForSelection(1), VoiceType::Male1);
  EXPECT_EQ(VoiceTypeForSelection(2), VoiceType::Male2);
  EXPECT_EQ(VoiceTypeForSelection(3), std::nullopt);
  EXPECT_EQ(VoiceTypeForSelection(-1), std::nullopt);
}

// --- files ----------------------------------------------------------------------------------

TEST(LinuxFiles, XdgFoldersComeFromTheEnvironmentOrTheHomeDirectory) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    Env env;
    std::string home;
    std::optional<XdgDirs> dirs;
  };
  const std::vector<Case> cases = {
      {"defaults under $HOME", {{"HOME", "/home/ann"}}, "/nowhere", XdgDirs{"/home/ann/.config", "/home/ann/.local/state"}},
      {"both variables set", {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_STATE_HOME", "/st/"}}, "",
       XdgDirs{"/cfg", "/st"}},
      {"empty and relative values are ignored",
       {{"HOME", "/home/ann/"}, {"XDG_CONFIG_HOME", ""}, {"XDG_STATE_HOME", "state"}}, "",
       XdgDirs{"/home/ann/.config", "/home/ann/.local/state"}},
      {"no $HOME: the password database's home", {}, "/var/lib/ann", XdgDirs{"/var/lib/ann/.config", "/var/lib/ann/.local/state"}},
      {"a relative $HOME is of no use", {{"HOME", "ann"}}, "/srv/ann", XdgDirs{"/srv/ann/.config", "/srv/ann/.local/state"}},
      {"home is the root", {{"HOME", "/"}}, "", XdgDirs{"/.config", "/.local/state"}},
      {"no home at all, but both variables", {{"XDG_CONFIG_HOME", "/c"}, {"XDG_STATE_HOME", "/s"}}, "", XdgDirs{"/c", "/s"}},
      {"no home and one variable missing", {{"XDG_CONFIG_HOME", "/c"}}, "", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto getenv = [&](const char* name) -> std::optional<std::string> {
      const auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(ResolveXdgDirs(getenv, c.home), c.dirs) << c.name;
  }
}

TEST(LinuxFiles, EachFileHasItsPlaceAndNoOtherNameIsWritten) {
  const XdgDirs dirs{"/home/ann/.config", "/home/ann/.local/state"};
  const std::pair<const char*, const char*> files[] = {
      {"ORV.ini", "/home/ann/.config/orvella/ORV.ini"},
      {"DidWarn.flg", "/home/ann/.config/orvella/DidWarn.flg"},
      {"status.txt", "/home/ann/.local/state/orvella/status.txt"},
      {"ClassName.txt", "/home/ann/.local/state/orvella/ClassName.txt"},
      {"BadClasses.txt", "/home/ann/.local/state/orvella/BadClasses.txt"},
  };
  for (const auto& [name, path] : files) EXPECT_EQ(ProgramFilePath(dirs, name), path) << name;
  for (const char* other : {"orv.ini", "../ORV.ini", "/etc/passwd", "ORV.ini/x", "", "sub/status.txt"}) {
    EXPECT_EQ(ProgramFilePath(dirs, other), std::nullopt) << other;
  }
  EXPECT_EQ(AutostartEntryPath(dirs), "/home/ann/.config/autostart/orvella.desktop");
}

// --- the autostart entry --------------------------------------------------------------------

TEST(LinuxAutostart, TheEntryStartsTheProgramByItsPathQuotedForExec) {
  const std::pair<const char*, const char*> quoting[] = {
      {"/usr/bin/orvella", "/usr/bin/orvella"},
      {"/home/ann/my programs/orvella", "\"/home/ann/my programs/orvella\""},
      {"/opt/a$b/orvella", "\"/opt/a\\$b/orvella\""},
      {"/opt/say \"hi\"/orvella", "\"/opt/say \\\"hi\\\"/orvella\""},
      {"/opt/back\\slash/orvella", "\"/opt/back\\\\slash/orvella\""},
      {"/opt/100%/orvella", "/opt/100%%/orvella"},
      {"/opt/it's/orvella", "\"/opt/it's/orvella\""},
  };
  for (const auto& [arg, quoted] : quoting) EXPECT_EQ(QuoteExecArgument(arg), quoted) << arg;
  EXPECT_EQ(QuoteExecArgument("/opt/new\nline"), std::nullopt);

  EXPECT_EQ(AutostartEntryText("/usr/bin/orvella"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Orvella\n"
            "Comment=The audio mouse: hear where the pointer is and what lies under it\n"
            "Exec=/usr/bin/orvella\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  // The quoted argument's backslashes are doubled once more as a desktop-entry string.
  const auto entry = AutostartEntryText("/opt/back\\slash/orvella");
  ASSERT_TRUE(entry);
  EXPECT_NE(entry->find("\nExec=\"/opt/back\\\\\\\\slash/orvella\"\n"), std::string::npos) << *entry;
  EXPECT_EQ(AutostartEntryText("orvella"), std::nullopt);
  EXPECT_EQ(AutostartEntryText("/opt/tab\there"), std::nullopt);
  // A percent sign in a quoted path is doubled too.
  const auto percent = AutostartEntryText("/opt/100% sure/orvella");
  ASSERT_TRUE(percent);
  EXPECT_NE(percent->find("\nExec=\"/opt/100%% sure/orvella\"\n"), std::string::npos) << *percent;
}

TEST(LinuxAutostart, APathThatIsNotUtf8IsRefusedWithItsReason) {
  const std::pair<std::string, const char*> paths[] = {
      {"/opt/caf\xe9/orvella", "the path is not UTF-8 text"},       // Latin-1
      {"/opt/\xc3/orvella", "the path is not UTF-8 text"},          // a cut sequence
      {"/opt/\xc0\xaf/orvella", "the path is not UTF-8 text"},      // an overlong "/"
      {"/opt/\xed\xa0\x80/orvella", "the path is not UTF-8 text"},  // a surrogate
      {"/opt/end\xe2\x82", "the path is not UTF-8 text"},          // cut at the end
      {"/opt/line\nfeed", "the path holds a control character"},
      {"bin/orvella", "the path is not absolute"},
      {"/opt/caf\xc3\xa9/\xf0\x9f\x8e\xb5/orvella", ""},          // UTF-8 of two and four bytes
  };
  for (const auto& [path, problem] : paths) {
    EXPECT_EQ(AutostartPathProblem(path), problem) << path;
    EXPECT_EQ(AutostartEntryText(path).has_value(), std::string(problem).empty()) << path;
  }
}

// --- the panel --------------------------------------------------------------------------------

TEST(LinuxPanel, CaptionsAndShortcutsTakeGtksForms) {
  const std::pair<const char*, const char*> labels[] = {
      {"&File", "_File"},           {"E&xit", "E_xit"},   {"Midi On/Off", "Midi On/Off"},
      {"Fish && Chips", "Fish & Chips"}, {"Save_As", "Save__As"}, {"Trailing &", "Trailing &"},
      {"&Minimize Control Panel ", "_Minimize Control Panel "},
  };
  for (const auto& [caption, label] : labels) EXPECT_EQ(MnemonicLabel(caption), label) << caption;
  const std::pair<const char*, std::optional<std::string>> keys[] = {
      {"F1", "F1"},          {"F12", "F12"},       {"Ctrl+M", "<Control>m"}, {"ctrl+shift+F2", "<Control><Shift>F2"},
      {"Alt+7", "<Alt>7"},   {"F25", std::nullopt}, {"F0", std::nullopt},    {"Win+M", std::nullopt},
      {"", std::nullopt},    {"Ctrl+", std::nullopt}, {"Ctrl+Esc", std::nullopt},
  };
  for (const auto& [shortcut, accel] : keys) EXPECT_EQ(GtkAccelerator(shortcut), accel) << shortcut;
}

TEST(LinuxPanel, ThePlanHoldsEveryMenuItemAndButtonOfTheCommandTable) {
  const GtkPanelPlan plan = PlanGtkPanel(DescribePanel());
  EXPECT_EQ(plan.title, "Orvella Control Center");
  EXPECT_EQ(plan.clientWidth, 360);
  EXPECT_EQ(plan.clientHeight, 263);

  std::vector<std::string> menuLabels;
  std::map<std::string, const GtkPlannedItem*> items;
  for (const auto& menu : plan.menus) {
    menuLabels.push_back(menu.label);
    for (const auto& item : menu.items) items[item.control] = &item;
  }
  EXPECT_EQ(menuLabels, (std::vector<std::string>{"_File", "_Midi", "_Voice", "_Help", "_Program", "_TroubleShooting"}));
  std::size_t menuCommands = 0;
  for (const Command& c : Commands()) {
    if (c.menu.empty()) continue;
    ++menuCommands;
    ASSERT_TRUE(items.count(c.control)) << c.control;
  }
  EXPECT_EQ(items.size(), menuCommands);
  EXPECT_EQ(plan.menus[0].items[0].label, "_Minimize Control Panel ");
  EXPECT_EQ(plan.menus[0].items[1].label, "E_xit");

  const std::map<std::string, std::string> accelerators = {
      {"mnuHelpInstructions", "F1"}, {"mnuVoiceSlowDown", "F11"}, {"mnuVoiceSpeedUp", "F12"}, {"mnuVoiceMute", "<Control>m"}};
  for (const auto& [control, item] : items) {
    const auto want = accelerators.find(control);
    EXPECT_EQ(item->accelerator, want == accelerators.end() ? "" : want->second) << control;
    EXPECT_EQ(item->checkable, control == "mnuMidiOnOff") << control;
    EXPECT_EQ(item->checked, control == "mnuMidiOnOff") << control;
  }

  std::vector<std::string> buttons;
  for (const auto& b : plan.buttons) buttons.push_back(b.label);
  EXPECT_EQ(buttons, (std::vector<std::string>{"Melody Format", "Instrument Preset", "Slow Down", "Speed Up",
                                               "Voice Mary", "Voice Mike", "Voice Sam"}));
  EXPECT_EQ(plan.buttons[0].control, "cmdChangeMouseMelodyFormat");
  EXPECT_EQ(plan.buttons[0].box, (PixelBox{16, 88, 161, 25}));
  EXPECT_EQ(plan.picture, (PixelBox{8, 0, 344, 243}));
  EXPECT_EQ(plan.label, (PixelBox{8, 248, 345, 25}));
  EXPECT_FALSE(plan.labelText.empty());
}

// --- the accessibility helper's conversation -----------------------------------------------

// Where the compositor alone knows the windows, the request names the window under the point:
// its process and where its content lies on the screen.
TEST(LinuxLookupWire, ARequestCarriesTheWindowTheCompositorNamed) {
  const LookupRequest inWindow{8, 400, 300, WindowAtPoint{4321, 290, 150, 700, 500}};
  EXPECT_EQ(EncodeRequest(inWindow), "8 400 300 w 4321 290 150 700 500");
  EXPECT_EQ(DecodeRequest("8 400 300 w 4321 290 150 700 500"), inWindow);
  // A window partly off the screen's left or top edge.
  EXPECT_EQ(DecodeRequest("9 5 5 w 77 -20 -8 300 200"), (LookupRequest{9, 5, 5, WindowAtPoint{77, -20, -8, 300, 200}}));
  for (const char* bad : {
           "8 400 300 w 4321 290 150 700",       // a field short
           "8 400 300 w 4321 290 150 700 500 1",  // a field over
           "8 400 300 x 4321 290 150 700 500",    // not the window's mark
           "8 400 300 w 0 290 150 700 500",       // no process
           "8 400 300 w -5 290 150 700 500",      // a process below zero
           "8 400 300 w 4321 290 150 0 500",      // no width
           "8 400 300 w 4321 290 150 700 -1",     // a height below zero
           "8 400 300 w 4321 290 150 700 5e2",    // no whole number
       }) {
    EXPECT_EQ(DecodeRequest(bad), std::nullopt) << bad;
  }
}

// --- KDE Plasma's Wayland desktop: the session, and KWin's script's reports ----------------

TEST(KWinPointer, TheSessionIsWaylandWhereItSaysSoOrTheUserDoes) {
  struct Case {
    const char *wayland, *sessionType, *forced;
    bool wayland_session;
  } cases[] = {
      {"wayland-0", nullptr, nullptr, true},  {"wayland-0", "wayland", nullptr, true},
      {nullptr, "wayland", nullptr, true},    // a session started without its display named yet
      {"", "x11", nullptr, false},            {nullptr, nullptr, nullptr, false},
      {nullptr, "tty", nullptr, false},       {nullptr, "x11", "wayland", true},
      {"wayland-0", "wayland", "x11", false},  // the X11 side over XWayland, by choice
      {"wayland-0", nullptr, "something", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWaylandSession(c.wayland, c.sessionType, c.forced), c.wayland_session)
        << (c.wayland ? c.wayland : "-") << " " << (c.sessionType ? c.sessionType : "-") << " "
        << (c.forced ? c.forced : "-");
  }
}

TEST(KWinPointer, ReportsAreReadWithTheWindowUnderThePointerOrWithout) {
  EXPECT_EQ(ParseKWinReport("639 399 1280 800 4321 290 150 700 500"),
            (KWinReport{639, 399, 1280, 800, WindowAtPoint{4321, 290, 150, 700, 500}}));
  EXPECT_EQ(ParseKWinReport("0 0 1280 800"), (KWinReport{0, 0, 1280, 800, std::nullopt}));
  for (const char* bad : {"", "639 399 1280", "639 399 1280 800 4321 290 150 700", "639.5 399 1280 800",
                          "639 399 -1 800", "639 399 1280 800 0 290 150 700 500", "639 399 1280 800 12 290 150 0 500",
                          "639  399 1280 800"}) {
    EXPECT_EQ(ParseKWinReport(bad), std::nullopt) << bad;
  }
  // The script calls back the bus name it was made for, and nothing but a bus name gets in.
  const std::string script = KWinPointerScript(":1.42\"); ");
  EXPECT_NE(script.find("callDBus(\":1.42\", \"/org/orvella/Pointer\""), std::string::npos) << script;
  EXPECT_NE(script.find("workspace.cursorPosChanged.connect"), std::string::npos);
}

TEST(LinuxLookupWire, RequestsAndAnswersSurviveTheLineWhateverTheyHold) {
  EXPECT_EQ(EncodeRequest({7, -3, 1200, std::nullopt}), "7 -3 1200");
  EXPECT_EQ(DecodeRequest("7 -3 1200"), (LookupRequest{7, -3, 1200, std::nullopt}));
  for (const char* bad : {"", "7 3", "7 3 4 5", "x 3 4", "7 3 4a", "-1 3 4", "7  3 4"}) {
    EXPECT_EQ(DecodeRequest(bad), std::nullopt) << bad;
  }

  AccessibleAtPoint a;
  a.seq = 42;
  a.status = LookupStatus::Found;
  a.x = 10;
  a.y = -20;
  a.pid = 1234;
  a.windowTitle = "Tabs\there, lines\nthere";
  a.application = "target";
  a.role = 43;
  a.roleName = "push button";
  a.localizedRoleName = "push button";
  a.name = "Back\\slash \\t not a tab\r";
  a.description = "";
  a.value = "";
  a.helperMicroseconds = 1500;
  const std::string line = EncodeAnswer(a);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(DecodeAnswer(line), a);
  a.value.reset();
  a.status = LookupStatus::Unanswered;
  EXPECT_EQ(DecodeAnswer(EncodeAnswer(a)), a);

  std::string wrongStatus = EncodeAnswer(a);
  wrongStatus.replace(wrongStatus.find("unanswered"), 10, "sleeping");
  std::string badEscape = line;
  badEscape.replace(badEscape.find("push button"), 11, "push\\q button");
  const std::string bad[] = {"", "42\tfound", wrongStatus, EncodeAnswer(a) + "\textra", line + "\\", badEscape};
  for (const auto& b : bad) EXPECT_EQ(DecodeAnswer(b), std::nullopt) << b;
}

// Every kind of object the helper reads keeps all it carries across the line, and an
// answer's fixed part alone (an older helper's) still reads, with the defaults after it.
TEST(LinuxLookupWire, EveryKindOfObjectSurvivesTheLine) {
  AccessibleAtPoint base;
  base.seq = 9;
  base.status = LookupStatus::Found;
  base.x = 640;
  base.y = 400;
  base.pid = 77;
  base.windowTitle = "Widget Factory";
  base.windowId = 0x800003;
  base.windowType = "normal";
  base.frameName = "GTK+ Widget Factory";
  base.objectId = ":1.12/org/a11y/atspi/accessible/42";

  AccessibleAtPoint menuItem = base;
  menuItem.kind = ObjectKind::MenuItem;
  menuItem.roleName = "menu item";
  menuItem.name = "Save\tAs";
  menuItem.windowType = "dropdown_menu";
  AccessibleAtPoint separator = base;
  separator.kind = ObjectKind::MenuItem;
  separator.roleName = "separator";
  AccessibleAtPoint row = base;
  row.kind = ObjectKind::ListEntry;
  row.roleName = "table cell";
  row.name = "Otto";
  row.entry = EntryAtPoint{7, 3, 40, 23};
  row.containerId = ":1.12/org/a11y/atspi/accessible/40";
  AccessibleAtPoint belowRows = base;
  belowRows.kind = ObjectKind::ListEntry;
  belowRows.entry = EntryAtPoint{-1, 0, 4};
  AccessibleAtPoint icon = base;
  icon.kind = ObjectKind::Icon;
  icon.entry = EntryAtPoint{12, 0, 15};
  icon.containerId = ":1.12/org/a11y/atspi/accessible/7";
  AccessibleAtPoint text = base;
  text.kind = ObjectKind::TextField;
  text.text = TextAtPoint{120, 47, 40, 66, "Tab\there, = and \\ too\n", 44, 49, "here,", true};
  AccessibleAtPoint pastEnd = base;
  pastEnd.kind = ObjectKind::TextField;
  pastEnd.text = TextAtPoint{11, -1, 0, 11, "Hello entry", 0, 0, "", false};
  AccessibleAtPoint slider = base;
  slider.kind = ObjectKind::Slider;
  slider.value = "37.5";
  slider.minimum = "0";
  slider.maximum = "100";
  slider.orientation = "horizontal";
  AccessibleAtPoint check = base;
  check.kind = ObjectKind::Button;
  check.roleName = "check box";
  check.checked = 1;
  check.name = "Bold";
  check.nameFrom = NameFrom::Label;
  AccessibleAtPoint mixed = check;
  mixed.checked = 2;
  AccessibleAtPoint inherited = base;
  inherited.name = "Toolbar";
  inherited.nameFrom = NameFrom::Ancestor;
  AccessibleAtPoint panel = base;
  panel.windowType = "dock";

  for (const auto* a : {&base, &menuItem, &separator, &row, &belowRows, &icon, &text, &pastEnd, &slider, &check, &mixed,
                        &inherited, &panel}) {
    const std::string line = EncodeAnswer(*a);
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(DecodeAnswer(line), *a) << line;
  }

  // The fixed fields alone: what a helper wrote before the object's kind was sent.
  const std::string old = "3\tfound\t1\t2\t5\tT\tapp\t43\tpush button\tpush button\tPlay\t\t0\t\t900";
  const auto read = DecodeAnswer(old);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->name, "Play");
  EXPECT_EQ(read->kind, ObjectKind::Other);
  EXPECT_FALSE(read->text.has_value());
  EXPECT_FALSE(read->entry.has_value());
  EXPECT_EQ(read->checked, -1);
  // A key this side does not know is passed over; a known key with a value it cannot have,
  // or a field that is no key=value, makes the answer unreadable.
  EXPECT_EQ(DecodeAnswer(old + "\tcolour=blue"), read);
  for (const char* bad : {"\tkind=window", "\tchecked=3", "\te-index=x", "\tt-multi=yes", "\t=3", "\tkind",
                          "\twindow-id=-1", "\tt-line=a\\qb", "\tname-from=nowhere"}) {
    EXPECT_EQ(DecodeAnswer(old + bad), std::nullopt) << bad;
  }
}

TEST(LinuxLookupWire, ValuesAreSentToThePlacesOfTheirStep) {
  struct Case {
    double value, step;
    std::optional<std::string> text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {53.51612903, 1, "54"},   {50.0, 1, "50"},     {16.7504944, 14.3, "17"}, {0.25, 0.05, "0.25"},
      {0.3, 0.1, "0.3"},        {2.0, 0.1, "2"},     {37.512, 0, "37.51"},     {37.5, -1, "37.5"},
      {-0.0001, 1, "0"},        {-3.5, 0.5, "-3.5"}, {1e-7, 1e-9, "0"},        {inf, 1, std::nullopt},
      {std::nan(""), 1, std::nullopt}, {1e300, 1, std::nullopt}, {7, inf, "7"},
  };
  for (const Case& c : cases) EXPECT_EQ(ValueText(c.value, c.step), c.text) << c.value << " step " << c.step;
}

TEST(LinuxLookupWire, LinesArriveWholeFromPiecesAndOverlongOnesAreDropped) {
  LineBuffer buffer;
  buffer.Add("1 2", 3);
  EXPECT_TRUE(buffer.TakeLines().empty());
  buffer.Add(" 3\n4 5 6\n7", 10);
  EXPECT_EQ(buffer.TakeLines(), (std::vector<std::string>{"1 2 3", "4 5 6"}));
  const std::string huge(LineBuffer::kMaxLine + 10, 'x');
  buffer.Add(huge.data(), huge.size());
  buffer.Add("\n8\n", 3);
  // The overlong line is still a line (read as no answer), so its reader stops waiting.
  EXPECT_EQ(buffer.TakeLines(), (std::vector<std::string>{"", "8"}));
  EXPECT_EQ(DecodeAnswer(""), std::nullopt);
}

// Texts of other programs: any bytes in, valid UTF-8 out, cut at a character's boundary.
TEST(LinuxSafeText, BadBytesAreReplacedANulEndsNothingAndTheCutFallsBetweenCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string in;
    std::size_t max;
    std::string out;
  } cases[] = {
      {"Play", 100, "Play"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", 100, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
      {std::string("ab\0cd", 5), 100, "ab cd"},
      {"Latin-1 caf\xE9!", 100, "Latin-1 caf" + fffd + "!"},
      {"\xC0\xAF", 100, fffd + fffd},                   // an overlong slash
      {"\xED\xA0\x80", 100, fffd + fffd + fffd},       // a surrogate
      {"\xF4\x90\x80\x80", 100, fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"end \xE2\x82", 100, "end " + fffd + fffd},     // a character cut short
      {"ab\xC3\xA9", 3, "ab"},                          // never half a character
      {"ab\xC3\xA9", 4, "ab\xC3\xA9"},
      {"a\xFF", 3, "a"},                                 // nor half a replacement
  };
  for (const auto& c : cases) EXPECT_EQ(SafeText(c.in, c.max), c.out) << c.in;
}

// What the helper puts on the line is bounded and UTF-8, so that one huge or broken text
// never costs the whole answer; impossible numbers cost only their part of it.
TEST(LinuxLookupWire, TextsGoBoundedAndAsUtf8AndImpossibleNumbersAreRefused) {
  AccessibleAtPoint a;
  a.seq = 3;
  a.status = LookupStatus::Found;
  a.kind = ObjectKind::TextField;
  a.name = "OK";
  a.description = std::string(1200000, 'x');  // a 1.2 MB tooltip
  a.windowTitle = "T\xE9l\xE9";
  const std::string line = EncodeAnswer(a);
  EXPECT_LT(line.size(), 20000u);
  const auto back = DecodeAnswer(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "OK");
  EXPECT_EQ(back->description, std::string(kMaxSentText, 'x'));
  EXPECT_EQ(back->windowTitle, "T\xEF\xBF\xBDl\xEF\xBF\xBD");

  a.description.clear();
  a.text = TextAtPoint{};
  a.text->characterCount = 40;
  a.text->offset = 12;
  a.text->lineStart = 10;
  a.text->lineEnd = 20;
  a.text->line = "some words";
  a.text->wordStart = 10;
  a.text->wordEnd = 14;
  EXPECT_EQ(DecodeAnswer(EncodeAnswer(a))->text, a.text);
  const auto withText = [&](auto change) {
    AccessibleAtPoint b = a;
    change(*b.text);
    return DecodeAnswer(EncodeAnswer(b));
  };
  const std::function<void(TextAtPoint&)> impossible[] = {
      [](TextAtPoint& t) { t.offset = 2147483647, t.lineStart = -7; },
      [](TextAtPoint& t) { t.characterCount = -1; },
      [](TextAtPoint& t) { t.offset = -2; },
      [](TextAtPoint& t) { t.lineEnd = 9; },
      [](TextAtPoint& t) { t.wordStart = -1; },
      [](TextAtPoint& t) { t.wordEnd = 2; },
  };
  for (const auto& change : impossible) {
    const auto b = withText(change);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->text, std::nullopt);
    EXPECT_EQ(b->name, "OK");
  }
  AccessibleAtPoint row = a;
  row.text.reset();
  row.kind = ObjectKind::ListEntry;
  row.entry = EntryAtPoint{3, 0, 10, -1};
  EXPECT_EQ(DecodeAnswer(EncodeAnswer(row))->entry, row.entry);
  for (const EntryAtPoint e : {EntryAtPoint{-5, 0, 10, -1}, EntryAtPoint{3, -2, 10, -1}, EntryAtPoint{3, 0, -9, -1},
                               EntryAtPoint{3, 0, 10, -3}}) {
    row.entry = e;
    EXPECT_EQ(DecodeAnswer(EncodeAnswer(row))->entry, std::nullopt);
  }
}

// --- the helper's answer in the reading service's words ------------------------------------

AccessibleAtPoint FoundAnswer(ObjectKind kind, std::string name) {
  AccessibleAtPoint a;
  a.status = LookupStatus::Found;
  a.kind = kind;
  a.name = std::move(name);
  a.windowTitle = "Widget Factory";
  a.frameName = "GTK+ Widget Factory";
  a.windowType = "normal";
  return a;
}

TEST(LinuxAnswerReading, EachKindGetsItsReaderAndOnlyMenuItemsReadAsMenus) {
  struct Case {
    ObjectKind kind;
    orv::ObjectKind reading;
    std::optional<std::string> menuItem;
  };
  const Case cases[] = {
      {ObjectKind::ListEntry, orv::ObjectKind::ListEntry, std::nullopt},
      {ObjectKind::Icon, orv::ObjectKind::Icon, std::nullopt},
      {ObjectKind::TextField, orv::ObjectKind::TextField, std::nullopt},
      {ObjectKind::Button, orv::ObjectKind::Button, std::nullopt},
      {ObjectKind::ScrollBar, orv::ObjectKind::Other, std::nullopt},
      {ObjectKind::Slider, orv::ObjectKind::Other, std::nullopt},
      {ObjectKind::Other, orv::ObjectKind::Other, std::nullopt},
      {ObjectKind::MenuItem, orv::ObjectKind::Other, "Save As"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ObjectKindName(c.kind));
    const AccessibleAtPoint a = FoundAnswer(c.kind, "Save As");
    EXPECT_EQ(ReadingKindOf(a), c.reading);
    EXPECT_EQ(MenuItemOf(a), c.menuItem);
  }
  // A separator is the nameless item; an answer that found nothing is no menu item.
  EXPECT_EQ(MenuItemOf(FoundAnswer(ObjectKind::MenuItem, "")), std::optional<std::string>(""));
  for (const LookupStatus status : {LookupStatus::NoWindow, LookupStatus::NoAccessible, LookupStatus::Unanswered}) {
    AccessibleAtPoint a = FoundAnswer(ObjectKind::MenuItem, "Save As");
    a.status = status;
    EXPECT_EQ(MenuItemOf(a), std::nullopt);
    a.kind = ObjectKind::Button;
    EXPECT_EQ(ReadingKindOf(a), orv::ObjectKind::Other);
  }
}

TEST(LinuxAnswerReading, DocksAreTheTaskBarAndDesktopWindowsLieOnTheDesktop) {
  AccessibleAtPoint a = FoundAnswer(ObjectKind::Other, "x");
  WindowArea area = AreaOfAnswer(a, 42);
  EXPECT_EQ(area.place, WindowArea::Place::Elsewhere);
  EXPECT_EQ(area.topLevel, 42u);
  a.windowType = "dock";
  area = AreaOfAnswer(a, 42);
  EXPECT_EQ(area.place, WindowArea::Place::TaskBar);
  EXPECT_EQ(area.topLevel, 0u);
  a.windowType = "desktop";
  a.windowTitle = "";
  area = AreaOfAnswer(a, 42);
  EXPECT_EQ(area.place, WindowArea::Place::OnDesktop);
  EXPECT_EQ(area.caption, "GTK+ Widget Factory");  // no title: the top level's name
  EXPECT_EQ(area.topLevel, 0u);
  // The desktop's icons are its icon view: no area, no top level (as over the icon view on
  // Windows), and one view whichever desktop window shows them.
  a.kind = ObjectKind::Icon;
  area = AreaOfAnswer(a, 42);
  EXPECT_EQ(area.place, WindowArea::Place::Elsewhere);
  EXPECT_EQ(area.caption, "");
  EXPECT_EQ(area.topLevel, 0u);
  EXPECT_EQ(ObjectWindowKey(a), kDesktopIconsKey);
  a.windowId = 77;
  a.objectId = ":1.9/other";
  EXPECT_EQ(ObjectWindowKey(a), kDesktopIconsKey);
  a.status = LookupStatus::NoWindow;
  area = AreaOfAnswer(a, 42);
  EXPECT_EQ(area.place, WindowArea::Place::Elsewhere);
  EXPECT_EQ(area.topLevel, 0u);
}

TEST(LinuxAnswerReading, RowsAndIconsTakeTheirIndexAndBetweenThemIsOutside) {
  struct Case {
    std::optional<EntryAtPoint> entry;
    std::int32_t index;
    bool outside;
    std::optional<std::int32_t> top;
  };
  const Case cases[] = {
      {EntryAtPoint{2, 1, 6}, 2, false, 1},
      {EntryAtPoint{0, -1, 6}, 0, false, std::nullopt},  // the first visible row unknown
      {EntryAtPoint{-1, 0, 4}, -1, true, 0},             // in the list, on no row
      {EntryAtPoint{1, 0, 4, 7}, 7, false, 0},           // a table's cell, told from its row's others
      {EntryAtPoint{-1, 0, 4, 7}, -1, true, 0},          // no row: no cell
      {std::nullopt, -1, true, std::nullopt},            // no entry read at all
  };
  for (const Case& c : cases) {
    AccessibleAtPoint a = FoundAnswer(ObjectKind::ListEntry, "Row 3");
    a.entry = c.entry;
    const ListPosition list = ListPositionOf(a);
    EXPECT_EQ(list.index, c.index);
    EXPECT_EQ(list.outside, c.outside);
    EXPECT_EQ(list.topIndex, c.top);
    a.kind = ObjectKind::Icon;
    const IconPosition icon = IconPositionOf(a);
    EXPECT_EQ(icon.item, c.index);
    EXPECT_EQ(icon.onIcon, !c.outside);
    EXPECT_EQ(icon.text, c.outside ? "" : "Row 3");
  }
}

// Going from row to row stays in one window (the list's), so no NewWindow sounds between
// rows and the first visible row is compared within the list; every other object is a window.
TEST(LinuxAnswerReading, EntriesLieInTheirViewsWindowAndOtherObjectsAreWindowsOfTheirOwn) {
  const auto at = [](ObjectKind kind, const char* id, const char* in) {
    AccessibleAtPoint a = FoundAnswer(kind, "x");
    a.objectId = id;
    a.containerId = in;
    return ObjectWindowKey(a);
  };
  const std::string list = at(ObjectKind::ListEntry, ":1.5/row/1", ":1.5/list");
  EXPECT_FALSE(list.empty());
  EXPECT_EQ(at(ObjectKind::ListEntry, ":1.5/row/2", ":1.5/list"), list);
  EXPECT_EQ(at(ObjectKind::ListEntry, ":1.5/list", ":1.5/list"), list);  // between its rows
  EXPECT_NE(at(ObjectKind::ListEntry, ":1.5/row/9", ":1.5/other-list"), list);
  EXPECT_EQ(at(ObjectKind::Icon, ":1.6/icon/1", ":1.6/view"), at(ObjectKind::Icon, ":1.6/icon/4", ":1.6/view"));
  // An entry with no view found is its own window; a button is one whatever it lies in.
  EXPECT_NE(at(ObjectKind::ListEntry, ":1.5/row/3", ""), at(ObjectKind::ListEntry, ":1.5/row/4", ""));
  EXPECT_NE(at(ObjectKind::Button, ":1.5/button", ":1.5/list"), list);
  AccessibleAtPoint none;
  none.status = LookupStatus::Unanswered;
  none.objectId = ":1.5/row/1";
  EXPECT_EQ(ObjectWindowKey(none), "");
}

// A thumb known by its value: a vertical bar's value grows as its thumb goes down, a
// horizontal one's as it goes right; the position rises as the thumb goes up or right.
TEST(LinuxAnswerReading, AThumbsPositionComesFromItsValueAndOrientation) {
  struct Case {
    ObjectKind kind;
    std::optional<std::string> value;
    const char* orientation;
    std::optional<double> position;
  };
  const Case cases[] = {
      {ObjectKind::ScrollBar, "120", "vertical", -120},
      {ObjectKind::ScrollBar, "0.25", "horizontal", 0.25},
      {ObjectKind::Slider, "37.5", "", 37.5},
      {ObjectKind::Slider, "-3e2", "horizontal", -300},
      {ObjectKind::Slider, "37,5", "horizontal", std::nullopt},  // not the helper's form
      {ObjectKind::ScrollBar, "", "vertical", std::nullopt},
      {ObjectKind::ScrollBar, "nan", "vertical", std::nullopt},
      {ObjectKind::ScrollBar, std::nullopt, "vertical", std::nullopt},
      {ObjectKind::Button, "1", "horizontal", std::nullopt},
      {ObjectKind::TextField, "12", "", std::nullopt},
  };
  for (const Case& c : cases) {
    AccessibleAtPoint a = FoundAnswer(c.kind, "x");
    a.value = c.value;
    a.orientation = c.orientation;
    EXPECT_EQ(ThumbPositionOfAnswer(a), c.position) << c.value.value_or("(none)") << " " << c.orientation;
  }
  AccessibleAtPoint gone = FoundAnswer(ObjectKind::ScrollBar, "x");
  gone.value = "5";
  gone.status = LookupStatus::Unanswered;
  EXPECT_EQ(ThumbPositionOfAnswer(gone), std::nullopt);
}

TEST(LinuxAnswerReading, ALineIsKnownByItsStartAndThePointerCountsFromIt) {
  AccessibleAtPoint a = FoundAnswer(ObjectKind::TextField, "");
  TextAtPoint t;
  t.characterCount = 200;
  t.offset = 40;
  t.lineStart = 28;
  t.lineEnd = 57;
  t.line = "consectetur adipiscing elit.";
  t.multiLine = true;
  a.text = t;
  FieldLine line = FieldLineOf(a);
  EXPECT_EQ(line.source, FieldLine::Source::Field);
  EXPECT_EQ(line.at.line, "consectetur adipiscing elit.");
  EXPECT_EQ(line.at.lineIndex, 28);
  EXPECT_EQ(line.at.offset, 12);
  EXPECT_EQ(line.lineStart, 29);
  EXPECT_EQ(line.nextLineStart, 58);
  // The first character of the first line.
  a.text->offset = 0;
  a.text->lineStart = 0;
  line = FieldLineOf(a);
  EXPECT_EQ(line.at.lineIndex, 0);
  EXPECT_EQ(line.at.offset, 0);
  EXPECT_EQ(line.lineStart, 1);
  // No character under the point (a line the toolkit could not place), no text, no object.
  a.text->offset = -1;
  EXPECT_EQ(FieldLineOf(a).source, FieldLine::Source::Nothing);
  a.text.reset();
  EXPECT_EQ(FieldLineOf(a).source, FieldLine::Source::Nothing);
  a.text = t;
  a.status = LookupStatus::Unanswered;
  EXPECT_EQ(FieldLineOf(a).source, FieldLine::Source::Nothing);
}

TEST(LinuxAnswerReading, ALineWhoseNumbersMakeNoSenseIsNothingToRead) {
  struct Case {
    std::int32_t offset, lineStart, lineEnd;
  };
  for (const Case& c : {Case{INT32_MAX, -7, 10},          // the pointer's place would overflow
                        Case{5, INT32_MAX, INT32_MAX},     // the one-based start would overflow
                        Case{5, 0, INT32_MAX},             // and the next line's start
                        Case{5, 9, 20},                    // the line starts after the pointer's character
                        Case{5, 3, 2}}) {                  // and ends before it starts
    AccessibleAtPoint a = FoundAnswer(ObjectKind::TextField, "");
    a.text = TextAtPoint{};
    a.text->offset = c.offset;
    a.text->lineStart = c.lineStart;
    a.text->lineEnd = c.lineEnd;
    a.text->line = "text";
    EXPECT_EQ(FieldLineOf(a).source, FieldLine::Source::Nothing) << c.offset << " " << c.lineStart << " " << c.lineEnd;
  }
  // The largest line that can be told.
  AccessibleAtPoint a = FoundAnswer(ObjectKind::TextField, "");
  a.text = TextAtPoint{};
  a.text->offset = INT32_MAX - 1;
  a.text->lineStart = INT32_MAX - 2;
  a.text->lineEnd = INT32_MAX - 1;
  const FieldLine line = FieldLineOf(a);
  EXPECT_EQ(line.source, FieldLine::Source::Field);
  EXPECT_EQ(line.at.offset, 1);
  EXPECT_EQ(line.lineStart, INT32_MAX - 1);
  EXPECT_EQ(line.nextLineStart, INT32_MAX);
}

}  // namespace
}  // namespace orv::lin

namespace orv::lin {
namespace {

// The role words and the program's roles come from AT-SPI's numbers, whatever name a release
// gives the role.
TEST(LinuxRoles, WordsAndRolesFollowTheNumber) {
  const struct {
    std::int32_t number;
    const char* words;
    orv::Role role;
  } cases[] = {{43, "push button", orv::Role::Button},   {7, "check box", orv::Role::CheckBox},
               {79, "entry", orv::Role::TextField},      {60, "terminal", orv::Role::Terminal},
               {73, "paragraph", orv::Role::Paragraph},  {91, "tree item", orv::Role::TreeItem},
               {20, "filler", orv::Role::Other},         {129, "push button menu", orv::Role::Button},
               {-1, "", orv::Role::Other},               {130, "", orv::Role::Other}};
  for (const auto& c : cases) {
    EXPECT_STREQ(AtspiRoleWords(c.number), c.words) << c.number;
    EXPECT_EQ(RoleOfAtspi(c.number), c.role) << c.number;
  }
}

TEST(LinuxRoles, TheClassKeyNamesTheApplicationAndTheRoleWithNothingTheListsUse) {
  AccessibleAtPoint a;
  a.role = 61;
  a.application = " my,^editor\r\n/2 ";
  EXPECT_EQ(ClassKeyOf(a), "my__editor___2/Text");
  a.application = "";
  a.pid = 31;
  EXPECT_EQ(ClassKeyOf(a), "pid 31/Text");
  a.pid = 0;
  EXPECT_EQ(ClassKeyOf(a), "Text");
}

TEST(LinuxRoles, StatesAreThoseAUserNeedsForTheRole) {
  const auto bit = [](int s) { return std::uint64_t{1} << s; };
  const std::uint64_t usable = bit(atspi_state::kEnabled) | bit(atspi_state::kSensitive);
  const struct {
    const char* name;
    std::int32_t role;
    std::uint64_t mask;
    const char* words;
  } cases[] = {
      {"no states from an older helper", 7, 0, ""},
      {"a label is never unavailable", 29, bit(25), ""},
      {"a greyed-out entry", 79, bit(25), "unavailable"},
      {"a check box", 7, usable | bit(atspi_state::kChecked), "checked"},
      {"a mixed check box", 7, usable | bit(atspi_state::kChecked) | bit(atspi_state::kIndeterminate), "partly checked"},
      {"a toggle is pressed, never checked", 62, usable | bit(atspi_state::kChecked), "pressed"},
      {"a push button that says it is checkable is not", 43, usable | bit(atspi_state::kCheckable), ""},
      {"a closed tree row", 91, usable | bit(atspi_state::kExpandable), "collapsed"},
      {"an open combo box", 11, usable | bit(atspi_state::kExpandable) | bit(atspi_state::kExpanded), "expanded"},
  };
  for (const auto& c : cases) EXPECT_EQ(orv::StateWords(StatesOfAtspi(c.role, c.mask)), c.words) << c.name;
}

}  // namespace
}  // namespace orv::lin
