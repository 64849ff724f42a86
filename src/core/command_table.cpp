#include "core/command_table.h"

#include <algorithm>

#include "core/mouse.h"
#include "safety/crash_report.h"
#include "settings/autostart.h"
#include "speech/help_texts.h"
#include "speech/voice_commands.h"
#include "text/text.h"
#include "tones/midi_output.h"
#include "tones/tone_commands.h"

namespace orv {

const std::vector<TopMenu>& TopMenus() {
  static const std::vector<TopMenu> menus = {
      {"mnuFile", "&File"},   {"mnuMidi", "&Midi"},       {"mnuVoice", "&Voice"},
      {"mnuHelp", "&Help"},   {"mnuProgram", "&Program"}, {"mnuTrouble", "&TroubleShooting"},
  };
  return menus;
}

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"mnuFileMinimize", "&Minimize Control Panel ", "mnuFile", "", false,
       [](Mouse& m) { m.mnuFileMinimize_Click(); }},
      {"mnuFileExit", "E&xit", "mnuFile", "", false, [](Mouse& m) { m.mnuFileExit_Click(); }},
      {"mnuMidiOnOff", "Midi On/Off", "mnuMidi", "", true, [](Mouse& m) { m.midi.mnuMidiOnOff_Click(); }},
      {"mnuMidiMouseInstrumentPreset", "Mouse Instrument Preset", "mnuMidi", "", false,
       [](Mouse& m) { m.toneCommands.mnuMidiMouseInstrumentPreset_Click(); }},
      {"mnuMidiHorizInstrument", "Horizontal Instrument", "mnuMidi", "", false,
       [](Mouse& m) { m.toneCommands.mnuMidiHorizInstrument_Click(); }},
      {"mnuMidiHorizVolume", "Horizontal Volume", "mnuMidi", "", false,
       [](Mouse& m) { m.toneCommands.mnuMidiHorizVolume_Click(); }},
      {"mnuMidiVertInstrument", "Vertical Instrument", "mnuMidi", "", false,
       [](Mouse& m) { m.toneCommands.mnuMidiVertInstrument_Click(); }},
      {"mnuMidiVertVolume", "Vertical Volume", "mnuMidi", "", false,
       [](Mouse& m) { m.toneCommands.mnuMidiVertVolume_Click(); }},
      {"mnuMidiMouseMelodyFormat", "Mouse Melody Format", "mnuMidi", "", false,
       [](Mouse& m) { m.toneCommands.mnuMidiMouseMelodyFormat_Click(); }},
      {"mnuMidiDingVolume", "Ding Volume", "mnuMidi", "", false,
       [](Mouse& m) { m.toneCommands.mnuMidiDingVolume_Click(); }},
      {"mnuMidiKeyboardScaling", "Keyboard Scaling For Midi Volumes", "mnuMidi", "", false,
       [](Mouse& m) { m.toneCommands.mnuMidiKeyboardScaling_Click(); }},
      {"mnuVoiceVolume", "Voice Volume", "mnuVoice", "", false,
       [](Mouse& m) { m.voiceCommands.mnuVoiceVolume_Click(); }},
      {"mnuVoiceSlowDown", "Slow Down", "mnuVoice", "F11", false,
       [](Mouse& m) { m.voiceCommands.mnuVoiceSlowDown_Click(); }},
      {"mnuVoiceSpeedUp", "Speed Up", "mnuVoice", "F12", false,
       [](Mouse& m) { m.voiceCommands.mnuVoiceSpeedUp_Click(); }},
      {"mnuVoiceMary", "Use Mary", "mnuVoice", "", false, [](Mouse& m) { m.voiceCommands.mnuVoiceMary_Click(); }},
      {"mnuVoiceMike", "Use Mike", "mnuVoice", "", false, [](Mouse& m) { m.voiceCommands.mnuVoiceMike_Click(); }},
      {"mnuVoiceSam", "Use Sam", "mnuVoice", "", false, [](Mouse& m) { m.voiceCommands.mnuVoiceSam_Click(); }},
      {"mnuVoiceMute", "Mute Voice", "mnuVoice", "Ctrl+M", false,
       [](Mouse& m) { m.voiceCommands.mnuVoiceMute_Click(); }},
      {"mnuVoiceClearSapiVersion", "Clear Sapi Version", "mnuVoice", "", false,
       [](Mouse& m) { m.voiceCommands.mnuVoiceClearSapiVersion_Click(); }},
      {"mnuHelpInstructions", "Instructions", "mnuHelp", "F1", false,
       [](Mouse& m) { m.help.mnuHelpInstructions_Click(); }},
      {"mnuHelpAbout", "About Orvella", "mnuHelp", "", false, [](Mouse& m) { m.help.mnuHelpAbout_Click(); }},
      {"mnuProgramMakeAutoStart", "Make AutoStart", "mnuProgram", "", false,
       [](Mouse& m) { m.autoStart.mnuProgramMakeAutoStart_Click(); }},
      {"mnuProgramMakeNotAutoStart", "Make Not AutoStart", "mnuProgram", "", false,
       [](Mouse& m) { m.autoStart.mnuProgramMakeNotAutoStart_Click(); }},
      {"mnuTroubleCrashReport", "Send Crash Report", "mnuTrouble", "", false,
       [](Mouse& m) { m.crashReport.mnuTroubleCrashReport_Click(); }},
      // Buttons.
      {"cmdChangeMouseMelodyFormat", "Melody Format", "", "", false,
       [](Mouse& m) { m.toneCommands.cmdChangeMouseMelodyFormat_Click(); }},
      {"cmdMouseInstrumentPreset", "Instrument Preset", "", "", false,
       [](Mouse& m) { m.toneCommands.cmdMouseInstrumentPreset_Click(); }},
      {"cmdSlowDownVoice", "Slow Down", "", "", false, [](Mouse& m) { m.voiceCommands.cmdSlowDownVoice_Click(); }},
      {"cmdSpeedUpVoice", "Speed Up", "", "", false, [](Mouse& m) { m.voiceCommands.cmdSpeedUpVoice_Click(); }},
      {"cmdVoiceMary", "Voice Mary", "", "", false, [](Mouse& m) { m.voiceCommands.cmdVoiceMary_Click(); }},
      {"cmdVoiceMike", "Voice Mike", "", "", false, [](Mouse& m) { m.voiceCommands.cmdVoiceMike_Click(); }},
      {"cmdVoiceSam", "Voice Sam", "", "", false, [](Mouse& m) { m.voiceCommands.cmdVoiceSam_Click(); }},
  };
  return commands;
}

const PanelLayout& Layout() {
  static const PanelLayout layout = {
      "Orvella Control Center",
      5400,
      3945,
      {
          {"cmdChangeMouseMelodyFormat", "button", "Melody Format", 240, 1320, 2415, 375, 0, "MS Sans Serif"},
          {"cmdMouseInstrumentPreset", "button", "Instrument Preset", 2760, 1320, 2415, 375, 1, "MS Sans Serif"},
          {"cmdSlowDownVoice", "button", "Slow Down", 600, 600, 1335, 375, 2, "MS Sans Serif"},
          {"cmdSpeedUpVoice", "button", "Speed Up", 3480, 600, 1335, 375, 3, "MS Sans Serif"},
          {"cmdVoiceMary", "button", "Voice Mary", 240, 960, 1575, 375, 4, "MS Sans Serif"},
          {"cmdVoiceMike", "button", "Voice Mike", 1800, 960, 1815, 375, 5, "MS Sans Serif"},
          {"cmdVoiceSam", "button", "Voice Sam", 3600, 960, 1575, 375, 6, "MS Sans Serif"},
          {"Image1", "picture", "", 120, 0, 5160, 3645, -1, ""},
          {"Label1", "label", "", 120, 3720, 5175, 375, -1, "MS Serif"},
      },
      "Orvella, the audio mouse. All rights reserved by its makers.",
  };
  return layout;
}

const Command* FindCommand(const std::string& controlOrShortcut) {
  const auto wanted = text::ToLower(controlOrShortcut);
  for (const auto& c : Commands()) {
    if (c.control == controlOrShortcut) return &c;
  }
  for (const auto& c : Commands()) {
    if (!c.shortcut.empty() && text::ToLower(c.shortcut) == wanted) return &c;
  }
  return nullptr;
}

PanelDescription DescribePanel() {
  const PanelLayout& layout = Layout();
  PanelDescription panel;
  panel.caption = layout.caption;
  panel.clientWidth = layout.clientWidth;
  panel.clientHeight = layout.clientHeight;
  panel.labelText = layout.labelText;
  for (const auto& top : TopMenus()) {
    PanelMenu menu{top.control, top.caption, {}};
    for (const Command& c : Commands()) {
      if (c.menu == top.control) menu.items.push_back({c.control, c.caption, c.shortcut, c.checkedAtStart});
    }
    panel.menus.push_back(std::move(menu));
  }
  const auto place = [](const ControlPlace& p) { return PanelPlace{p.left, p.top, p.width, p.height}; };
  std::vector<const ControlPlace*> buttons;
  for (const auto& p : layout.controls) {
    if (p.kind == "button") {
      buttons.push_back(&p);
    } else if (p.kind == "picture") {
      panel.picture = place(p);
    } else if (p.kind == "label") {
      panel.label = place(p);
      panel.labelFont = p.font;
    }
  }
  std::stable_sort(buttons.begin(), buttons.end(),
                   [](const ControlPlace* a, const ControlPlace* b) { return a->tabIndex < b->tabIndex; });
  for (const ControlPlace* p : buttons) {
    if (panel.buttonFont.empty()) panel.buttonFont = p->font;
    panel.buttons.push_back({p->control, p->caption, place(*p)});
  }
  return panel;
}

}  // namespace orv
