// The Windows backend's pure pieces: double clicks from a low-level hook, message
// arguments and own buffers at the boundary, the control panel plan, the input box's
// dialog template, the logo, and values that cross the boundary.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/command_table.h"
#include "platform/common/logo.h"
#include "platform/win32/pure/boundary.h"
#include "platform/win32/pure/click_pairing.h"
#include "platform/win32/pure/dialog_template.h"
#include "platform/win32/pure/input_wake.h"
#include "platform/win32/pure/messages.h"
#include "platform/win32/pure/panel_plan.h"
#include "platform/windows/win_constants.h"
#include "text/text.h"

namespace orv::win32 {
namespace {

using namespace orv::win;

// --- double clicks ------------------------------------------------------------------------

struct HookEvent {
  std::uint32_t message;
  std::int32_t x, y;
  std::uint32_t time;
};

struct PairingCase {
  const char* name;
  std::vector<HookEvent> events;
  std::vector<std::uint32_t> reported;
};

TEST(Win32ClickPairing, SecondPressWithinTimeAndRectangleBecomesADoubleClick) {
  const DoubleClickLimits limits{500, 4, 4};  // the system's defaults
  const std::vector<PairingCase> cases = {
      {"left double click",
       {{513, 100, 100, 1000}, {514, 100, 100, 1060}, {513, 101, 99, 1140}, {514, 101, 99, 1200}},
       {513, 514, 515, 514}},
      {"right and middle double clicks",
       {{516, 5, 5, 0}, {517, 5, 5, 50}, {516, 5, 5, 100}, {519, 9, 9, 900}, {519, 9, 9, 950}},
       {516, 517, 518, 519, 521}},
      {"second press too late",
       {{513, 100, 100, 1000}, {514, 100, 100, 1060}, {513, 100, 100, 1500}},
       {513, 514, 513}},
      {"second press just inside the time",
       {{513, 100, 100, 1000}, {513, 100, 100, 1499}},
       {513, 515}},
      {"second press outside the rectangle",
       {{513, 100, 100, 1000}, {513, 102, 100, 1100}, {513, 100, 98, 1200}},
       {513, 513, 513}},
      {"another button in between",
       {{513, 100, 100, 1000}, {516, 100, 100, 1050}, {513, 100, 100, 1100}},
       {513, 516, 513}},
      {"a third press starts a new pair",
       {{513, 0, 0, 0}, {513, 0, 0, 100}, {513, 0, 0, 200}, {513, 0, 0, 300}},
       {513, 515, 513, 515}},
      {"the hook's clock wraps",
       {{513, 7, 7, 0xFFFFFF00u}, {513, 7, 7, 0x50u}},
       {513, 515}},
  };
  for (const auto& c : cases) {
    ClickPairer pairer;
    std::vector<std::uint32_t> got;
    for (const auto& e : c.events) got.push_back(pairer.Report(e.message, e.x, e.y, e.time, limits));
    EXPECT_EQ(got, c.reported) << c.name;
  }
}

TEST(Win32ClickPairing, HandsOnButtonMessagesOnly) {
  for (std::uint32_t m = WM_LBUTTONDOWN; m <= WM_MBUTTONDBLCLK; ++m) EXPECT_TRUE(ClickPairer::IsButtonMessage(m)) << m;
  for (std::uint32_t m : {0x200u /* move */, 0x20Au /* wheel */, 0x20Bu /* X button */}) {
    EXPECT_FALSE(ClickPairer::IsButtonMessage(m)) << m;
  }
}

// --- what wakes the sleeping timer -------------------------------------------------------

TEST(Win32InputWake, MovesAndButtonsWakeButNotTheWheels) {
  for (std::uint32_t m = 0x200; m <= 0x20D; ++m) EXPECT_EQ(MouseMessageWakes(m), m != 0x20A) << m;
  EXPECT_FALSE(MouseMessageWakes(0x20E));
}

TEST(Win32InputWake, CtrlAndShiftWakeWhenTheyChangeOtherKeysWhenPressed) {
  constexpr KeyWake N = KeyWake::None, M = KeyWake::Modifier, T = KeyWake::Typed;
  struct Key {
    std::uint32_t vk;
    bool down;
    KeyWake wake;
  };
  // Left Ctrl held (its presses repeat), right Shift with it, a letter pressed and released,
  // both released; the generic codes as some keyboards report them.
  const Key keys[] = {{0xA2, true, M},  {0xA2, true, N},  {0xA2, true, N},  {0xA1, true, M},
                      {'A', true, T},   {'A', true, T},   {'A', false, N},  {0xA1, false, M},
                      {0xA2, false, M}, {0xA2, false, N}, {0x11, true, M},  {0x10, true, M},
                      {0x11, false, M}, {0xA3, true, M},  {0xA0, true, M},  {0xA3, false, M},
                      {0xA0, false, M}, {0x2D, true, T}};
  KeyWatch watch;
  int i = 0;
  for (const Key& k : keys) EXPECT_EQ(watch.Report(k.vk, k.down), k.wake) << "key " << i++;
}

TEST(Win32InputWake, TheTimerSleepsOnlyWhenNoInputIsStillBeingApplied) {
  struct Case {
    const char* name;
    std::uint32_t atStart, now, tickStart, lastInput, lastTyped, interval;
    bool sleeps;
  };
  const Case cases[] = {
      {"nothing heard yet", 0, 0, 1000, 0, 0, 30, true},
      {"the last input long before the tick", 5, 5, 1000, 900, 0, 30, true},
      {"exactly one interval before", 5, 5, 1000, 970, 0, 30, true},
      {"so shortly before that it may not show yet", 5, 5, 1000, 990, 0, 30, false},
      {"one came while the tick ran", 5, 6, 1000, 900, 0, 30, false},
      {"a key typed half a second ago", 5, 5, 5000, 4500, 4500, 30, false},
      {"a key typed a second ago", 5, 5, 5000, 4000, 4000, 30, true},
      {"the millisecond counter wrapped", 5, 5, 10, 0xFFFFFFF0u, 0, 20, true},
      {"... just after an input", 5, 5, 10, 0xFFFFFFFAu, 0, 20, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MaySleep(c.atStart, c.now, c.tickStart, c.lastInput, c.lastTyped, c.interval), c.sleeps) << c.name;
  }
}

// --- message arguments and own buffers -------------------------------------------------

TEST(Win32Messages, ArgumentsThatDoNotFitA32BitBuildAreNotSent) {
  // 64-bit: everything passes unchanged.
  auto wide = PackMessageArgs(0x1'0000'0001ull, -5, 64);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->wParam, 0x1'0000'0001ull);
  EXPECT_EQ(wide->lParam, -5);
  // 32-bit: a negative number and an address above 2 GB both travel as their 32 bits.
  auto negative = PackMessageArgs(3, -1, 32);
  ASSERT_TRUE(negative);
  EXPECT_EQ(negative->lParam, -1);
  auto high = PackMessageArgs(0, 0xFFFF0000ll, 32);
  ASSERT_TRUE(high);
  EXPECT_EQ(static_cast<std::uint32_t>(high->lParam), 0xFFFF0000u);
  // Values that would be cut off.
  EXPECT_FALSE(PackMessageArgs(0x1'0000'0000ull, 0, 32));
  EXPECT_FALSE(PackMessageArgs(0, 0x1'0000'0000ll, 32));
  EXPECT_FALSE(PackMessageArgs(0, -0x8000'0001ll, 32));
  // A 32-bit result is signed (LB_ERR is -1).
  EXPECT_EQ(WidenResult(0xFFFFFFFFll, 32), -1);
  EXPECT_EQ(WidenResult(0xFFFFFFFFll, 64), 0xFFFFFFFFll);
}

TEST(Win32Messages, OwnBuffersAreNeverWrittenPastTheirEnd) {
  struct Case {
    const char* name;
    std::uint32_t message;
    std::uint64_t wParam;
    OwnBufferFacts facts;
    bool send;
    std::uint64_t sentWParam;
  };
  const std::vector<Case> cases = {
      {"WM_GETTEXT limit cut to the buffer", WM_GETTEXT, 100, {20, 0, std::nullopt}, true, 10},
      {"WM_GETTEXT limit inside the buffer", WM_GETTEXT, 4, {20, 0, std::nullopt}, true, 4},
      {"EM_GETLINE limit fits", EM_GETLINE, 3, {20, 10, std::nullopt}, true, 3},
      {"EM_GETLINE limit too large", EM_GETLINE, 3, {20, 11, std::nullopt}, false, 3},
      {"LB_GETTEXT entry fits with its zero", LB_GETTEXT, 2, {20, 0, 9}, true, 2},
      {"LB_GETTEXT entry grew", LB_GETTEXT, 2, {20, 0, 10}, false, 2},
      {"LB_GETTEXT length unknown", LB_GETTEXT, 2, {20, 0, std::nullopt}, false, 2},
      {"LB_GETTEXT no such entry", LB_GETTEXT, 2, {20, 0, -1}, false, 2},
      // A length so large that room for it counts past 64 bits never fits.
      {"LB_GETTEXT garbage length", LB_GETTEXT, 2, {20, 0, INT64_MAX}, false, 2},
      {"LB_GETTEXT length of 2^63 - 2^62", LB_GETTEXT, 2, {20, 0, INT64_MAX / 2 + 1}, false, 2},
      {"LB_GETTEXT room for item data", LB_GETTEXT, 0, {6, 0, 1}, false, 0},
      {"CB_GETLBTEXT like LB_GETTEXT", CB_GETLBTEXT, 1, {8, 0, 4}, false, 1},
      {"other messages unchanged", LB_ITEMFROMPOINT, 7, {2, 0, std::nullopt}, true, 7},
  };
  for (const auto& c : cases) {
    const OwnBufferPlan plan = PlanOwnBufferMessage(c.message, c.wParam, c.facts);
    EXPECT_EQ(plan.send, c.send) << c.name;
    if (plan.send) {
      EXPECT_EQ(plan.wParam, c.sentWParam) << c.name;
    }
  }
  EXPECT_EQ(LengthQueryFor(LB_GETTEXT), LB_GETTEXTLEN);
  EXPECT_EQ(LengthQueryFor(CB_GETLBTEXT), CB_GETLBTEXTLEN);
  EXPECT_FALSE(LengthQueryFor(WM_GETTEXT));
}

// --- the control panel -----------------------------------------------------------------

TEST(Win32PanelPlan, ShortcutsParse) {
  const std::vector<std::tuple<std::string, std::optional<Shortcut>>> cases = {
      {"F1", Shortcut{0x70, false, false, false}},
      {"F11", Shortcut{0x7A, false, false, false}},
      {"F12", Shortcut{0x7B, false, false, false}},
      {"Ctrl+M", Shortcut{'M', true, false, false}},
      {"ctrl+shift+a", Shortcut{'A', true, true, false}},
      {"Alt+7", Shortcut{'7', false, false, true}},
      {"F25", std::nullopt},
      {"F0", std::nullopt},
      {"Ctrl+", std::nullopt},
      {"Hyper+X", std::nullopt},
      {"Tab", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseShortcut(text), expected) << text;
}

TEST(Win32PanelPlan, TwipsFollowTheDisplaysDotsPerInch) {
  EXPECT_DOUBLE_EQ(TwipsPerPixelForDpi(96), 15.0);
  EXPECT_DOUBLE_EQ(TwipsPerPixelForDpi(120), 12.0);
  EXPECT_DOUBLE_EQ(TwipsPerPixelForDpi(144), 10.0);
  EXPECT_DOUBLE_EQ(TwipsPerPixelForDpi(0), 15.0);
  const PanelPlan normal = PlanPanel(DescribePanel(), 15);
  EXPECT_EQ(normal.clientWidth, 360);
  EXPECT_EQ(normal.clientHeight, 263);
  EXPECT_EQ(normal.picture, (PixelRect{8, 0, 344, 243}));
  EXPECT_EQ(normal.label, (PixelRect{8, 248, 345, 25}));
  const PanelPlan large = PlanPanel(DescribePanel(), TwipsPerPixelForDpi(144));
  EXPECT_EQ(large.clientWidth, 540);
  EXPECT_EQ(large.clientHeight, 395);  // 394.5 rounds up
  EXPECT_EQ(large.buttons.front().rect, (PixelRect{24, 132, 242, 38}));
}

TEST(Win32PanelPlan, ButtonsInTabOrderMenusWithShortcutsAndChecks) {
  const PanelPlan plan = PlanPanel(DescribePanel(), 15);
  EXPECT_EQ(plan.caption, "Orvella Control Center");

  std::vector<std::string> tabOrder;
  for (const auto& b : plan.buttons) tabOrder.push_back(b.control);
  EXPECT_EQ(tabOrder, (std::vector<std::string>{"cmdChangeMouseMelodyFormat", "cmdMouseInstrumentPreset",
                                                "cmdSlowDownVoice", "cmdSpeedUpVoice", "cmdVoiceMary", "cmdVoiceMike",
                                                "cmdVoiceSam"}));
  EXPECT_EQ(plan.buttons.front().caption, "Melody Format");
  EXPECT_EQ(plan.buttons.front().rect, (PixelRect{16, 88, 161, 25}));
  EXPECT_EQ(plan.buttonFont, "MS Sans Serif");
  EXPECT_EQ(plan.labelFont, "MS Serif");

  std::vector<std::string> menus;
  for (const auto& m : plan.menus) menus.push_back(m.caption);
  EXPECT_EQ(menus, (std::vector<std::string>{"&File", "&Midi", "&Voice", "&Help", "&Program", "&TroubleShooting"}));
  EXPECT_EQ(plan.menus[0].items[0].text, "&Minimize Control Panel ");
  EXPECT_EQ(plan.menus[0].items[1].text, "E&xit");

  std::map<std::string, const PlannedItem*> items;
  std::set<int> ids;
  for (const auto& m : plan.menus) {
    for (const auto& item : m.items) {
      items[item.control] = &item;
      EXPECT_TRUE(ids.insert(item.id).second) << item.control;
      ASSERT_NE(ControlForCommandId(plan, item.id), nullptr);
      EXPECT_EQ(*ControlForCommandId(plan, item.id), item.control);
    }
  }
  for (const auto& b : plan.buttons) {
    EXPECT_TRUE(ids.insert(b.id).second) << b.control;
    ASSERT_NE(ControlForCommandId(plan, b.id), nullptr);
    EXPECT_EQ(*ControlForCommandId(plan, b.id), b.control);
  }
  EXPECT_EQ(ControlForCommandId(plan, 0), nullptr);
  // The identifiers count from 1000 in the table's order: the menu items, then the buttons.
  EXPECT_EQ(plan.menus.front().items.front().id, 1000);
  EXPECT_EQ(plan.buttons.front().id, 1024);
  EXPECT_EQ(ControlForCommandId(plan, 1031), nullptr);
  EXPECT_EQ(items.size(), 24u);
  EXPECT_TRUE(items["mnuMidiOnOff"]->checked);
  EXPECT_FALSE(items["mnuVoiceMute"]->checked);
  EXPECT_EQ(items["mnuVoiceSlowDown"]->text, "Slow Down\tF11");
  EXPECT_EQ(items["mnuVoiceMute"]->text, "Mute Voice\tCtrl+M");

  std::map<std::string, Shortcut> keys;
  for (const auto& a : plan.accelerators) keys[*ControlForCommandId(plan, a.id)] = a.key;
  EXPECT_EQ(keys, (std::map<std::string, Shortcut>{{"mnuHelpInstructions", {0x70, false, false, false}},
                                                   {"mnuVoiceSlowDown", {0x7A, false, false, false}},
                                                   {"mnuVoiceSpeedUp", {0x7B, false, false, false}},
                                                   {"mnuVoiceMute", {'M', true, false, false}}}));
}

// --- the input box's template -------------------------------------------------------------

std::uint16_t Word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
std::uint32_t Dword(const std::vector<std::uint8_t>& b, std::size_t at) { return Word(b, at) | (Word(b, at + 2) << 16); }
std::u16string WideAt(const std::vector<std::uint8_t>& b, std::size_t* at) {
  std::u16string s;
  while (std::uint16_t w = Word(b, *at)) {
    s.push_back(static_cast<char16_t>(w));
    *at += 2;
  }
  *at += 2;
  return s;
}

TEST(Win32DialogTemplate, LaysOutHeaderFontAndAlignedItems) {
  DialogSpec dialog;
  dialog.style = 0x80C800C0u;  // includes DS_SETFONT
  dialog.cx = 252;
  dialog.cy = 92;
  dialog.title = "Voice Volume é";
  dialog.items = {{0x50000000u, 0, 7, 7, 186, 58, 100, 0x0082, "Type a number"},
                {0x50010080u, 0x200, 7, 70, 238, 13, 101, 0x0081, ""}};
  const auto b = BuildDialogTemplate(dialog);
  EXPECT_EQ(b.size() % 4, 0u);
  EXPECT_EQ(Dword(b, 0), 0x80C800C0u);
  EXPECT_EQ(Word(b, 8), 2u);  // items
  EXPECT_EQ(Word(b, 14), 252u);
  EXPECT_EQ(Word(b, 16), 92u);
  EXPECT_EQ(Word(b, 18), 0u);  // menu
  EXPECT_EQ(Word(b, 20), 0u);  // class
  std::size_t at = 22;
  EXPECT_EQ(WideAt(b, &at), u"Voice Volume é");
  EXPECT_EQ(Word(b, at), 8u);  // point size
  at += 2;
  EXPECT_EQ(WideAt(b, &at), u"MS Shell Dlg");

  for (const auto& item : dialog.items) {
    at = (at + 3) / 4 * 4;
    EXPECT_EQ(Dword(b, at), item.style);
    EXPECT_EQ(Dword(b, at + 4), item.exStyle);
    EXPECT_EQ(Word(b, at + 8), static_cast<std::uint16_t>(item.x));
    EXPECT_EQ(Word(b, at + 14), static_cast<std::uint16_t>(item.cy));
    EXPECT_EQ(Word(b, at + 16), item.id);
    EXPECT_EQ(Word(b, at + 18), 0xFFFFu);
    EXPECT_EQ(Word(b, at + 20), item.classAtom);
    at += 22;
    EXPECT_EQ(WideAt(b, &at), text::ToUtf16(item.text));
    EXPECT_EQ(Word(b, at), 0u);  // creation data
    at += 2;
  }
  EXPECT_LE(at, b.size());
  EXPECT_GT(at + 4, b.size());

  dialog.style = 0x80C80080u;  // no DS_SETFONT: the title is the last field of the header
  const auto noFont = BuildDialogTemplate(dialog);
  at = 22;
  WideAt(noFont, &at);
  at = (at + 3) / 4 * 4;
  EXPECT_EQ(Dword(noFont, at), dialog.items[0].style);
}

// --- the logo ---------------------------------------------------------------------------

TEST(Logo, IsA303By191PictureIn24BitColour) {
  const auto bmp = LogoBmp();
  const std::size_t rowBytes = 912;  // 303 * 3 = 909, padded to 4
  ASSERT_EQ(bmp.size(), 54 + rowBytes * 191);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(Dword(bmp, 2), bmp.size());
  EXPECT_EQ(Dword(bmp, 10), 54u);  // pixels right after the headers
  EXPECT_EQ(Dword(bmp, 14), 40u);
  EXPECT_EQ(Dword(bmp, 18), 303u);
  EXPECT_EQ(Dword(bmp, 22), 191u);
  EXPECT_EQ(Word(bmp, 26), 1u);
  EXPECT_EQ(Word(bmp, 28), 24u);
  EXPECT_EQ(Dword(bmp, 30), 0u);
  std::set<std::uint32_t> colours;
  for (std::size_t row = 0; row < 191; ++row) {
    for (std::size_t x = 0; x < 303; ++x) {
      const std::size_t p = 54 + row * rowBytes + 3 * x;
      colours.insert(bmp[p] | (bmp[p + 1] << 8) | (bmp[p + 2] << 16));
    }
    for (std::size_t pad = 909; pad < rowBytes; ++pad) EXPECT_EQ(bmp[54 + row * rowBytes + pad], 0) << row;
  }
  EXPECT_GT(colours.size(), 100u);  // a picture, not a flat fill
  EXPECT_TRUE(colours.count(0xFAFAF5));  // the word mark's ink (red 250, green 250, blue 245)
}

// --- values at the boundary ---------------------------------------------------------------

TEST(Win32Boundary, TextFromWideBuffersStopsAtZeroAndBufferEnd) {
  const char16_t zero[] = u"Edit\0junk";
  EXPECT_EQ(TextFromWideBuffer(zero, 9), "Edit");
  const char16_t full[] = {u'a', u'b', u'c'};
  EXPECT_EQ(TextFromWideBuffer(full, 3), "abc");
  EXPECT_EQ(TextFromWideBuffer(full, 2), "ab");
  const char16_t pair[] = {u'x', 0xD83D, 0xDE00, 0};  // U+1F600
  EXPECT_EQ(TextFromWideBuffer(pair, 4), "x\xF0\x9F\x98\x80");
  EXPECT_EQ(TextFromWideBuffer(pair, 2), "x\xEF\xBF\xBD");  // cut in two: U+FFFD
  EXPECT_EQ(TextFromWideBuffer(nullptr, 5), "");
  EXPECT_EQ(WideArgument(std::string("Run\0x", 5)), u"Run");
  EXPECT_EQ(WideArgument("Zoë"), u"Zoë");
}

TEST(Win32Boundary, PredefinedRegistryRootsAreSignExtendedOn64Bit) {
  EXPECT_EQ(RegistryHandleBits(HKEY_LOCAL_MACHINE, 64), 0xFFFFFFFF80000002ull);
  EXPECT_EQ(RegistryHandleBits(HKEY_CLASSES_ROOT, 64), 0xFFFFFFFF80000000ull);
  EXPECT_EQ(RegistryHandleBits(HKEY_DYN_DATA, 64), 0xFFFFFFFF80000006ull);
  EXPECT_EQ(RegistryHandleBits(HKEY_LOCAL_MACHINE, 32), 0x80000002ull);
  EXPECT_EQ(RegistryHandleBits(0x1A4, 64), 0x1A4ull);  // an open key
  EXPECT_EQ(RegistryHandleBits(0x80000007, 64), 0x80000007ull);
}

TEST(Win32Boundary, ClockAndProcessBitness) {
  EXPECT_DOUBLE_EQ(SecondsSinceMidnight(0, 0, 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(SecondsSinceMidnight(23, 59, 59, 999), 86399.999);
  EXPECT_DOUBLE_EQ(SecondsSinceMidnight(12, 30, 15, 250), 45015.25);
  EXPECT_TRUE(ProcessIs64Bit(true, false));
  EXPECT_FALSE(ProcessIs64Bit(true, true));
  EXPECT_FALSE(ProcessIs64Bit(false, false));
}

// A window that counts 96 dots per inch on a 144-dpi monitor (150 %) is handed the pixel of
// its own that the display's pixel shows; so is one aware of a 120-dpi system scaling.
TEST(Win32Boundary, DisplayPixelsInTheWindowsOwnPixels) {
  const std::tuple<std::int32_t, std::uint32_t, std::uint32_t, std::int32_t> cases[] = {
      {150, 96, 144, 100}, {149, 96, 144, 99}, {0, 96, 144, 0},     {-1, 96, 144, -1},  {-3, 96, 144, -2},
      {400, 96, 192, 200}, {401, 96, 192, 200}, {144, 120, 144, 120}, {150, 144, 144, 150}, {150, 0, 144, 150},
      {150, 96, 0, 150},
  };
  for (const auto& [display, windowDpi, monitorDpi, own] : cases) {
    EXPECT_EQ(ToWindowPixels(display, windowDpi, monitorDpi), own) << display << " " << windowDpi << "/" << monitorDpi;
  }
}

}  // namespace
}  // namespace orv::win32
