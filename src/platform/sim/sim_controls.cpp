// The control kinds of the simulated desktop, registered by name for scenarios.
#include "platform/sim/sim_controls.h"

namespace orv::sim {

void RegisterBuiltinControls() {
  RegisterControlKind("list_box", MakeListBoxControl);
  RegisterControlKind("list_view", MakeListViewControl);
  RegisterControlKind("edit", MakeEditControl);
  RegisterControlKind("rich_edit", MakeRichEditControl);
  RegisterControlKind("scroll_bar", MakeScrollBarControl);
  RegisterControlKind("button", MakeButtonControl);
  RegisterControlKind("check_box", MakeCheckBoxControl);
  RegisterControlKind("scripted", MakeScriptedControlFrom);
}

}  // namespace orv::sim
