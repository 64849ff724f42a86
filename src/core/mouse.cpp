#include "core/mouse.h"

#include "core/command_table.h"

namespace orv {

Mouse::Mouse(Platform& platform)
    : os(platform),
      midi(*this),
      melody(*this),
      events(*this),
      toneCommands(*this),
      speech(*this),
      prep(*this),
      prompts(*this),
      voiceCommands(*this),
      help(*this),
      settings(*this),
      registry(*this),
      autoStart(*this),
      dispatcher(*this),
      acc(*this),
      windowText(*this),
      menus(*this),
      controls(*this),
      listBoxes(*this),
      icons(*this),
      edits(*this),
      clicks(*this),
      runStatus(*this),
      badClasses(*this),
      crashReport(*this) {
  os.toolkit.SetTimerInterval(30);
}

std::optional<bool> Mouse::KeyDown(int virtualKey) {
  auto state = os.windows.GetAsyncKeyState(virtualKey);
  if (!state) return std::nullopt;
  return *state != 0;
}

std::string Mouse::ProgramFile(const std::string& name) { return os.files.ProgramFolder() + "\\" + name; }

bool Mouse::RunCommand(const std::string& control) {
  const Command* c = FindCommand(control);
  if (!c || !c->run) return false;
  c->run(*this);
  return true;
}

}  // namespace orv
