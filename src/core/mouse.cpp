#include "core/mouse.h"

#include "core/command_table.h"
#include "core/program.h"

namespace orv {

struct Mouse::Components {
  explicit Components(Mouse& m)
      : midi(m),
        melody(m),
        events(m),
        toneCommands(m),
        speech(m),
        prep(m),
        prompts(m),
        voiceCommands(m),
        help(m),
        settings(m),
        autoStart(m),
        dispatcher(m),
        acc(m),
        menus(m),
        controls(m),
        listBoxes(m),
        icons(m),
        edits(m),
        clicks(m),
        runStatus(m),
        badClasses(m),
        crashReport(m) {}
  MidiOutput midi;
  PositionMelody melody;
  EventSounds events;
  ToneCommands toneCommands;
  SpeechEngine speech;
  TextPreparation prep;
  SpokenPrompts prompts;
  VoiceCommands voiceCommands;
  HelpTexts help;
  SettingsFile settings;
  AutoStart autoStart;
  Dispatcher dispatcher;
  AccessibilityReader acc;
  MenuReader menus;
  ControlDescriptions controls;
  ListBoxReader listBoxes;
  DesktopIconReader icons;
  EditReader edits;
  ClickAnnouncer clicks;
  RunStatusCheck runStatus;
  BadClasses badClasses;
  CrashReport crashReport;
};

Mouse::Mouse(Platform& platform)
    : os(platform),
      components_(std::make_unique<Components>(*this)),
      midi(components_->midi),
      melody(components_->melody),
      events(components_->events),
      toneCommands(components_->toneCommands),
      speech(components_->speech),
      prep(components_->prep),
      prompts(components_->prompts),
      voiceCommands(components_->voiceCommands),
      help(components_->help),
      settings(components_->settings),
      autoStart(components_->autoStart),
      dispatcher(components_->dispatcher),
      acc(components_->acc),
      menus(components_->menus),
      controls(components_->controls),
      listBoxes(components_->listBoxes),
      icons(components_->icons),
      edits(components_->edits),
      clicks(components_->clicks),
      runStatus(components_->runStatus),
      badClasses(components_->badClasses),
      crashReport(components_->crashReport) {
  os.toolkit.SetTimerInterval(30);
}

Mouse::~Mouse() = default;

bool Mouse::MakePanel() { return os.toolkit.MakePanel(DescribePanel()); }

void Mouse::OnButtonEvent(ButtonEvent event) { clicks.OnButtonEvent(event); }

std::optional<bool> Mouse::KeyDown(Key key) {
  auto state = os.input.QueryKey(key);
  if (!state) return std::nullopt;
  return state->down || state->pressedSinceLastAsked;
}

bool Mouse::RunCommand(const std::string& control) {
  const Command* c = FindCommand(control);
  if (!c || !c->run) return false;
  c->run(*this);
  return true;
}

}  // namespace orv
