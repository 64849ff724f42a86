// The control panel's command table: every menu item, button and shortcut runs the command
// it names, and the layout matches the table.
#include "core/command_table.h"

#include <gtest/gtest.h>

#include <set>

#include "command_session.h"
#include "speech/help_texts.h"

namespace orv {
namespace {

using cmdtest::Cancelled;
using cmdtest::CommandSession;
using cmdtest::Json;
using cmdtest::Pressed;
using cmdtest::SimDialogAnswer;

// What a command is recognised by: the box it opens, what it says, or what it changes.
struct Effect {
  const char* control;
  std::vector<SimDialogAnswer> answers;
  const char* event;   // "dialog", "speech", "menu_check", "window"
  const char* field;   // the event's field to look at
  std::string starts;  // what that field begins with
};

std::vector<Effect> Effects() {
  const auto ok = std::vector<SimDialogAnswer>{Pressed(win::IDOK)};
  const auto cancel = std::vector<SimDialogAnswer>{Cancelled()};
  return {
      {"mnuFileMinimize", {}, "window", "op", "minimize"},
      {"mnuFileExit", {Pressed(win::IDNO)}, "dialog", "prompt", "Do you want to quit from Orvella?"},
      {"mnuMidiOnOff", {}, "menu_check", "control", "mnuMidiOnOff"},
      {"mnuMidiMouseInstrumentPreset", cancel, "dialog", "prompt", "Please select a Mouse Instument Preset"},
      {"cmdMouseInstrumentPreset", cancel, "dialog", "prompt", "Please select a Mouse Instument Preset"},
      {"mnuMidiHorizInstrument", cancel, "dialog", "title", "Change Mouse Horizontal Instrument Dialog"},
      {"mnuMidiHorizVolume", cancel, "dialog", "prompt", "Horizontal Volume is now"},
      {"mnuMidiVertInstrument", cancel, "dialog", "title", "Change Mouse Vertical Instrument Dialog"},
      {"mnuMidiVertVolume", cancel, "dialog", "prompt", "Vertical Volume is now"},
      {"mnuMidiMouseMelodyFormat", cancel, "dialog", "prompt", "Please select a Mouse Melody Format"},
      {"cmdChangeMouseMelodyFormat", cancel, "dialog", "prompt", "Please select a Mouse Melody Format"},
      {"mnuMidiDingVolume", cancel, "dialog", "prompt", "Ding Volume is now"},
      {"mnuMidiKeyboardScaling", cancel, "dialog", "prompt", "Keyboard Scaling for Midi Note Volume is now"},
      {"mnuVoiceVolume", cancel, "dialog", "prompt", "Voice Volume is now"},
      {"mnuVoiceSlowDown", {}, "speech", "text", "slowing down voice"},
      {"cmdSlowDownVoice", {}, "speech", "text", "slowing down voice"},
      {"mnuVoiceSpeedUp", {}, "speech", "text", "speeding up voice"},
      {"cmdSpeedUpVoice", {}, "speech", "text", "speeding up voice"},
      {"mnuVoiceMary", {}, "speech", "text", "Voice is now Mary."},
      {"cmdVoiceMary", {}, "speech", "text", "Voice is now Mary."},
      {"mnuVoiceMike", {}, "speech", "text", "Voice is now Mike."},
      {"cmdVoiceMike", {}, "speech", "text", "Voice is now Mike."},
      {"mnuVoiceSam", {}, "speech", "text", "Voice is now Sam."},
      {"cmdVoiceSam", {}, "speech", "text", "Voice is now Sam."},
      {"mnuVoiceMute", {}, "menu_check", "control", "mnuVoiceMute"},
      {"mnuVoiceClearSapiVersion", ok, "dialog", "prompt", "Next time you start Orvella"},
      {"mnuHelpInstructions", ok, "dialog", "title", "Orvella Instructions"},
      {"mnuHelpAbout", ok, "dialog", "prompt", HelpTexts::Greeting()},
  };
}

// Commands whose behaviour belongs to other parts of the program (start with Windows, the
// crash report); here only their binding is checked.
const std::set<std::string> kElsewhere = {"mnuProgramMakeAutoStart", "mnuProgramMakeNotAutoStart",
                                          "mnuTroubleCrashReport"};

TEST(CommandTable, EveryMenuItemAndButtonRunsItsOwnCommand) {
  std::set<std::string> checked;
  for (const auto& k : Effects()) {
    CommandSession c;
    ASSERT_TRUE(c.started);
    ASSERT_TRUE(c.Use(k.control, k.answers)) << k.control;
    bool seen = false;
    for (const auto& e : c.Since(k.event)) {
      seen = seen || e.value(k.field, std::string()).rfind(k.starts, 0) == 0;
    }
    EXPECT_TRUE(seen) << k.control << " should show " << k.event << " " << k.field << " \"" << k.starts << "\"";
    EXPECT_TRUE(c.desk().dialogAnswers.empty()) << k.control << " opened fewer boxes than expected";
    checked.insert(k.control);
  }
  for (const auto& command : Commands()) {
    EXPECT_TRUE(command.run) << command.control;
    EXPECT_TRUE(checked.count(command.control) || kElsewhere.count(command.control))
        << command.control << " is in the table but no test knows what it does";
  }
}

TEST(CommandTable, ShortcutsNameTheirMenuItems) {
  const std::pair<const char*, const char*> keys[] = {{"F1", "mnuHelpInstructions"},
                                                      {"F11", "mnuVoiceSlowDown"},
                                                      {"F12", "mnuVoiceSpeedUp"},
                                                      {"Ctrl+M", "mnuVoiceMute"},
                                                      {"ctrl+m", "mnuVoiceMute"}};
  for (const auto& [key, control] : keys) {
    const Command* c = FindCommand(key);
    ASSERT_NE(c, nullptr) << key;
    EXPECT_EQ(c->control, control);
  }
  EXPECT_EQ(FindCommand("F2"), nullptr);
  EXPECT_EQ(FindCommand("mnuFile"), nullptr);  // the top-level menus only open their lists
  std::size_t withShortcut = 0;
  for (const auto& c : Commands()) withShortcut += !c.shortcut.empty();
  EXPECT_EQ(withShortcut, 4u);
}

TEST(CommandTable, MenusAndLayoutAgreeWithTheTable) {
  std::set<std::string> menus;
  for (const auto& t : TopMenus()) menus.insert(t.control);
  std::size_t checkedAtStart = 0;
  for (const auto& c : Commands()) {
    if (!c.menu.empty()) {
      EXPECT_TRUE(menus.count(c.menu)) << c.control;
    }
    EXPECT_EQ(c.control.rfind(c.menu.empty() ? "cmd" : "mnu", 0), 0u) << c.control;
    checkedAtStart += c.checkedAtStart;
  }
  EXPECT_EQ(checkedAtStart, 1u);
  EXPECT_TRUE(FindCommand("mnuMidiOnOff")->checkedAtStart);

  // Every button of the layout is a command with the same caption; the first in tab order
  // is "Melody Format".
  const auto& layout = Layout();
  std::size_t buttons = 0;
  const ControlPlace* first = nullptr;
  for (const auto& place : layout.controls) {
    if (place.kind != "button") continue;
    ++buttons;
    const Command* c = FindCommand(place.control);
    ASSERT_NE(c, nullptr) << place.control;
    EXPECT_TRUE(c->menu.empty());
    EXPECT_EQ(c->caption, place.caption);
    if (!first || place.tabIndex < first->tabIndex) first = &place;
  }
  EXPECT_EQ(buttons, 7u);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->control, "cmdChangeMouseMelodyFormat");
}

// The panel's description, which the toolkit draws, shows every command once (a menu item
// under its menu, or a button), so that every control handed back by name runs; the
// buttons come in tab order, at the layout's places. The program hands it over before it
// starts.
TEST(CommandTable, ThePanelsDescriptionShowsEveryCommandOnce) {
  const PanelDescription panel = DescribePanel();
  EXPECT_EQ(panel.caption, Layout().caption);
  EXPECT_EQ(panel.menus.size(), TopMenus().size());
  std::multiset<std::string> shown;
  for (const auto& menu : panel.menus) {
    for (const auto& item : menu.items) {
      shown.insert(item.control);
      const Command* c = FindCommand(item.control);
      ASSERT_NE(c, nullptr) << item.control;
      EXPECT_EQ(c->menu, menu.control) << item.control;
      EXPECT_EQ(item, (PanelMenuItem{c->control, c->caption, c->shortcut, c->checkedAtStart}));
    }
  }
  std::vector<int> tabIndexes;
  for (const auto& button : panel.buttons) {
    shown.insert(button.control);
    const Command* c = FindCommand(button.control);
    ASSERT_NE(c, nullptr) << button.control;
    EXPECT_TRUE(c->menu.empty()) << button.control;
    for (const auto& place : Layout().controls) {
      if (place.control != button.control) continue;
      tabIndexes.push_back(place.tabIndex);
      EXPECT_EQ(button.place, (PanelPlace{place.left, place.top, place.width, place.height})) << button.control;
      EXPECT_EQ(button.caption, place.caption);
    }
  }
  for (const auto& c : Commands()) EXPECT_EQ(shown.count(c.control), 1u) << c.control;
  EXPECT_EQ(shown.size(), Commands().size());
  EXPECT_EQ(tabIndexes, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(panel.picture, (PanelPlace{120, 0, 5160, 3645}));
  EXPECT_EQ(panel.label, (PanelPlace{120, 3720, 5175, 375}));
  EXPECT_EQ(panel.labelText, Layout().labelText);
  EXPECT_EQ(panel.buttonFont, "MS Sans Serif");
  EXPECT_EQ(panel.labelFont, "MS Serif");

  CommandSession session;
  ASSERT_TRUE(session.desk().panelDescription.has_value());
  EXPECT_EQ(*session.desk().panelDescription, panel);
}

TEST(CommandTable, MidiOnOffTogglesItsCheckMark) {
  CommandSession c;
  ASSERT_TRUE(c.Use("mnuMidiOnOff"));
  EXPECT_EQ(c.Since("menu_check")[0]["checked"], false);
  EXPECT_FALSE(c.m().midi.MidiOpen);
  ASSERT_TRUE(c.Use("mnuMidiOnOff"));
  EXPECT_EQ(c.Since("menu_check")[0]["checked"], true);
  EXPECT_TRUE(c.m().midi.MidiOpen);
}

}  // namespace
}  // namespace orv
