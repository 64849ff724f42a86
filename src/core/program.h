// The whole program: Mouse and every one of its components, for Mouse's own users (the
// backends' mains, the scenario runner, the tests). A component includes core/mouse.h and
// the headers of the components it uses instead.
#pragma once

#include "core/mouse.h"
#include "explore/accessibility_reader.h"
#include "explore/clicks.h"
#include "explore/control_descriptions.h"
#include "explore/desktop_icons.h"
#include "explore/dispatcher.h"
#include "explore/edit_reader.h"
#include "explore/list_box_reader.h"
#include "explore/menu_reader.h"
#include "safety/bad_classes.h"
#include "safety/crash_report.h"
#include "safety/run_status.h"
#include "settings/autostart.h"
#include "settings/settings_file.h"
#include "speech/help_texts.h"
#include "speech/speech_engine.h"
#include "speech/spoken_prompts.h"
#include "speech/text_preparation.h"
#include "speech/voice_commands.h"
#include "tones/event_sounds.h"
#include "tones/midi_output.h"
#include "tones/position_melody.h"
#include "tones/tone_commands.h"
