// orvella-linux-probe: drives one component of the Linux program at a time, for the headless
// session's checks and for measuring. Every command prints JSON objects, one a line, with
// "mono" times in seconds on the monotonic clock (the clock of Python's time.monotonic()).
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/command_table.h"
#include "platform/linux/atspi_lookup.h"
#include "platform/linux/autostart.h"
#include "platform/linux/desktop_shell.h"
#include "platform/linux/fluid_synth.h"
#include "platform/linux/gtk_panel.h"
#include "platform/linux/speechd_voice.h"
#include "platform/linux/x11_clicks.h"
#include "platform/linux/x11_input.h"
#include "platform/linux/xdg_files.h"

namespace {

using namespace orv::lin;
using Clock = std::chrono::steady_clock;

double Mono() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }
double Mono(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (const unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char b[8];
          std::snprintf(b, sizeof b, "\\u%04x", c);
          out += b;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// One JSON object, built field by field.
class Obj {
 public:
  Obj& s(const char* k, const std::string& v) { return raw(k, Quote(v)); }
  Obj& n(const char* k, double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.6f", v);
    std::string t = b;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return raw(k, t);
  }
  Obj& b(const char* k, bool v) { return raw(k, v ? "true" : "false"); }
  Obj& raw(const char* k, const std::string& v) {
    if (!body_.empty()) body_ += ',';
    body_ += Quote(k);
    body_ += ':';
    body_ += v;
    return *this;
  }
  std::string str() const { return "{" + body_ + "}"; }
  void print() const {
    std::cout << str() << std::endl;
  }

 private:
  std::string body_;
};

std::string Arg(const std::vector<std::string>& args, const std::string& name, const std::string& fallback) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) return args[i + 1];
  }
  return fallback;
}

const char* ButtonName(Button b) {
  switch (b) {
    case Button::Left: return "left";
    case Button::Middle: return "middle";
    case Button::Right: return "right";
  }
  return "?";
}
const char* KindName(ClickKind k) {
  switch (k) {
    case ClickKind::Down: return "down";
    case ClickKind::Up: return "up";
    case ClickKind::Double: return "double";
  }
  return "?";
}
const char* SpeechKindName(SpeechEventKind k) {
  switch (k) {
    case SpeechEventKind::Begin: return "begin";
    case SpeechEventKind::End: return "end";
    case SpeechEventKind::Cancel: return "cancel";
  }
  return "?";
}

void PrintSpeechEvents(SpeechDispatcherVoice& voice) {
  for (const auto& e : voice.TakeEvents()) {
    Obj().s("speech", SpeechKindName(e.kind)).n("id", e.messageId).n("mono", Mono(e.when)).print();
  }
}

void PumpFor(std::chrono::milliseconds ms) {
  const auto end = Clock::now() + ms;
  while (Clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::optional<std::unique_ptr<SpeechDispatcherVoice>> OpenVoice() {
  auto open = SpeechDispatcherVoice::Open("orvella-probe");
  if (!open.voice) {
    Obj().s("error", open.error).print();
    return std::nullopt;
  }
  return std::move(open.voice);
}

// speak FIRST SECOND [--gap MS]: the second text cuts the first.
int Speak(const std::vector<std::string>& args) {
  if (args.size() < 2) return 2;
  auto voice = OpenVoice();
  if (!voice) return 1;
  const int gap = std::atoi(Arg(args, "--gap", "400").c_str());
  int said2 = -1;
  for (std::size_t i = 0; i < 2; ++i) {
    const double t = Mono();
    const auto id = (*voice)->Speak(args[i]);
    Obj().s("said", args[i]).n("id", id.value_or(-1)).n("mono", t).print();
    said2 = id.value_or(-1);
    if (i == 0) PumpFor(std::chrono::milliseconds(gap));
    PrintSpeechEvents(**voice);
  }
  // Until the second text is over.
  const int second = said2;
  const auto end = Clock::now() + std::chrono::seconds(10);
  bool over = false;
  while (!over && Clock::now() < end) {
    for (const auto& e : (*voice)->TakeEvents()) {
      Obj().s("speech", SpeechKindName(e.kind)).n("id", e.messageId).n("mono", Mono(e.when)).print();
      if (e.messageId == second && e.kind != SpeechEventKind::Begin) over = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}

// speak-wait TEXT: waits for the end of the text while a 30 ms timer keeps ticking.
int SpeakWait(const std::vector<std::string>& args) {
  if (args.empty()) return 2;
  auto voice = OpenVoice();
  if (!voice) return 1;
  int ticks = 0;
  const guint timer = g_timeout_add(30, +[](gpointer data) -> gboolean {
    ++*static_cast<int*>(data);
    return G_SOURCE_CONTINUE;
  }, &ticks);
  const auto t0 = Clock::now();
  const bool ok = (*voice)->SpeakAndWait(args[0], [] { while (g_main_context_iteration(nullptr, FALSE)) {} },
                                         std::chrono::seconds(30));
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  g_source_remove(timer);
  PrintSpeechEvents(**voice);
  Obj().b("ok", ok).n("ms", ms).n("ticks", ticks).print();
  return ok ? 0 : 1;
}

// voice: rate, volume, the three voices and the module's voice list.
int Voice(const std::vector<std::string>&) {
  auto voice = OpenVoice();
  if (!voice) return 1;
  auto& v = **voice;
  Obj()
      .b("rate", v.SetRate(SpeechdRateForProgramRate(3)))
      .b("volume", v.SetVolume(SpeechdVolumeForPercent(80)))
      .b("mary", v.SetVoiceType(VoiceType::Female1))
      .b("mike", v.SetVoiceType(VoiceType::Male1))
      .b("sam", v.SetVoiceType(VoiceType::Male2))
      .n("voices", static_cast<double>(v.Voices().value_or(std::vector<SynthesisVoice>{}).size()))
      .print();
  const bool said = v.SpeakAndWait("Voice Sam, a little faster.", [] {}, std::chrono::seconds(10));
  Obj().b("said", said).print();
  return 0;
}

// tones [--seconds S] [--font PATH]: a rising sweep on the position channels.
int Tones(const std::vector<std::string>& args) {
  SynthOptions options;
  options.soundFont = Arg(args, "--font", "");
  const double seconds = std::atof(Arg(args, "--seconds", "1.5").c_str());
  auto start = Synthesizer::Start(options);
  if (!start.synth) {
    Obj().s("error", start.error).print();
    return 1;
  }
  Obj().s("font", start.soundFont).s("driver", start.audioDriver).n("start_ms", start.startMilliseconds).print();
  auto& s = *start.synth;
  // Programs above 127 reach the synthesizer as their low seven bits (135 plays 7).
  s.Send(0xCD, 135, 0);
  s.Send(0xCE, 0, 0);
  int notes = 0;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  int note = 48;
  while (Clock::now() < end) {
    s.Send(0x9D, static_cast<std::uint8_t>(note + 12), 100);
    s.Send(0x9E, static_cast<std::uint8_t>(note), 100);
    notes += 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(90));
    s.Send(0x8D, static_cast<std::uint8_t>(note + 12), 0);
    s.Send(0x8E, static_cast<std::uint8_t>(note), 0);
    note = note >= 72 ? 48 : note + 2;
  }
  s.Silence();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Obj().n("notes", notes).print();
  return 0;
}

// clicks [--seconds S]: every click anywhere, as the program hears it.
int Clicks(const std::vector<std::string>& args) {
  std::string error;
  auto watcher = ClickWatcher::Open("", &error);
  if (!watcher) {
    Obj().s("error", error).print();
    return 1;
  }
  const auto limits = DesktopDoubleClickLimits();
  watcher->SetLimits(limits);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_fd_add(watcher->ConnectionFd(), G_IO_IN, +[](gint, GIOCondition, gpointer data) -> gboolean {
    for (const auto& e : static_cast<ClickWatcher*>(data)->TakeEvents()) {
      Obj().s("button", ButtonName(e.button)).s("kind", KindName(e.kind)).n("mono", Mono()).print();
    }
    return G_SOURCE_CONTINUE;
  }, watcher.get());
  const double seconds = std::atof(Arg(args, "--seconds", "5").c_str());
  g_timeout_add(static_cast<guint>(seconds * 1000), +[](gpointer l) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(l));
    return G_SOURCE_REMOVE;
  }, loop);
  // Events already queued by the server are read before the first wait.
  for (const auto& e : watcher->TakeEvents()) {
    Obj().s("button", ButtonName(e.button)).s("kind", KindName(e.kind)).n("mono", Mono()).print();
  }
  Obj().s("ready", "clicks").n("double_click_ms", limits.timeMs).n("double_click_distance", limits.distance).print();
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}

// keys [--seconds S]: Ctrl and Shift as the 30 ms poll sees them, whenever something shows.
int Keys(const std::vector<std::string>& args) {
  std::string error;
  auto input = PointerAndKeys::Open("", &error);
  if (!input) {
    Obj().s("error", error).print();
    return 1;
  }
  input->Key(ModifierKey::Control);  // forget what came before
  input->Key(ModifierKey::Shift);
  Obj().s("ready", "keys").print();
  const auto end = Clock::now() + std::chrono::duration<double>(std::atof(Arg(args, "--seconds", "3").c_str()));
  while (Clock::now() < end) {
    const auto ctrl = input->Key(ModifierKey::Control);
    const auto shift = input->Key(ModifierKey::Shift);
    if (ctrl && shift && (ctrl->down || ctrl->pressedSinceLastAsked || shift->down || shift->pressedSinceLastAsked)) {
      Obj()
          .b("ctrl_down", ctrl->down)
          .b("ctrl_pressed", ctrl->pressedSinceLastAsked)
          .b("shift_down", shift->down)
          .b("shift_pressed", shift->pressedSinceLastAsked)
          .n("mono", Mono())
          .print();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return 0;
}

struct PanelRun {
  std::unique_ptr<GtkPanel> panel;
  GMainLoop* loop = nullptr;
  int ticks = 0;
  bool muted = false;
};

// panel: the control panel; every command is printed, a few answer as the program would.
int Panel(const std::vector<std::string>& args) {
  PanelRun run;
  run.loop = g_main_loop_new(nullptr, FALSE);
  PanelEvents events;
  events.command = [&run](const std::string& control) {
    const int ticksBefore = run.ticks;
    Obj().s("command", control).n("mono", Mono()).print();
    if (control == "mnuHelpAbout") {
      const int answer = RunMessageBox("Hello.\r\nThis is Orvella.", 0, "Orvella");
      Obj().s("box", "ok").n("answer", answer).n("ticks_inside", run.ticks - ticksBefore).print();
    } else if (control == "mnuFileExit") {
      const int answer = RunMessageBox("Do you want to quit from Orvella?", 4, "Orvella");
      Obj().s("box", "yesno").n("answer", answer).n("ticks_inside", run.ticks - ticksBefore).print();
      if (answer == 6) g_main_loop_quit(run.loop);
    } else if (control == "mnuMidiHorizVolume") {
      const auto answer = RunInputBox("Enter the horizontal volume, 0 to 100", "InputBox", " 80");
      Obj().s("box", "input").raw("answer", answer ? Quote(*answer) : "null").n("ticks_inside", run.ticks - ticksBefore).print();
    } else if (control == "mnuFileMinimize") {
      run.panel->Minimize();
    } else if (control == "mnuVoiceMute") {
      run.muted = !run.muted;
      run.panel->SetChecked("mnuVoiceMute", run.muted);
    } else if (control == "mnuMidiOnOff") {
      run.panel->SetChecked("mnuMidiOnOff", !run.panel->Checked("mnuMidiOnOff").value_or(false));
    }
    Obj()
        .b("mute_checked", run.panel->Checked("mnuVoiceMute").value_or(false))
        .b("midi_checked", run.panel->Checked("mnuMidiOnOff").value_or(false))
        .print();
  };
  events.closeRequested = [&run] {
    Obj().s("close", "requested").print();
    g_main_loop_quit(run.loop);
  };
  run.panel = GtkPanel::Create(orv::DescribePanel(), events);
  g_timeout_add(30, +[](gpointer data) -> gboolean {
    ++static_cast<PanelRun*>(data)->ticks;
    return G_SOURCE_CONTINUE;
  }, &run);
  run.panel->Show();
  if (Arg(args, "--minimize", "no") == "yes") run.panel->Minimize();
  PumpFor(std::chrono::milliseconds(100));
  Obj().s("ready", "panel").n("xid", static_cast<double>(run.panel->XWindow())).print();
  g_main_loop_run(run.loop);
  return 0;
}

// files: the program's files where they belong, replaced whole.
int Files(const std::vector<std::string>&) {
  const auto files = ProgramFiles::FromEnvironment();
  if (!files) {
    Obj().s("error", "no home folder").print();
    return 1;
  }
  std::string error;
  const std::string ini = "HorizontalVolume = 40\r\nVerticalVolume = 80\r\n";
  const bool wrote = files->Write("ORV.ini", ini, &error);
  const bool status = files->Write("status.txt", "running\r\n");
  const bool appended = files->Append("BadClasses.txt", "OrvTricky\r\n") && files->Append("BadClasses.txt", "Other\r\n");
  const bool refused = !files->Write("../escape.txt", "x");
  Obj()
      .b("wrote", wrote)
      .s("error", error)
      .s("ini", files->PathOf("ORV.ini").value_or(""))
      .s("status", files->PathOf("status.txt").value_or(""))
      .b("status_written", status)
      .b("appended", appended)
      .b("refused_other_name", refused)
      .b("reads_back", files->Read("ORV.ini") == ini)
      .s("bad_classes", files->Read("BadClasses.txt").value_or(""))
      .print();
  return 0;
}

// autostart on|off
int Autostart(const std::vector<std::string>& args) {
  const auto files = ProgramFiles::FromEnvironment();
  if (!files || args.empty()) return 2;
  const std::string exe = Arg(args, "--exe", RunningExecutable());
  const AutostartResult r = args[0] == "on" ? InstallAutostartEntry(files->Dirs(), exe) : RemoveAutostartEntry(files->Dirs());
  Obj()
      .b("done", r.done)
      .s("error", r.error)
      .s("path", AutostartEntryPath(files->Dirs()))
      .b("installed", AutostartEntryInstalled(files->Dirs()))
      .print();
  return r.done ? 0 : 1;
}

// clipboard TEXT [--seconds S]: puts the text on the clipboard and serves it meanwhile.
int Clipboard(const std::vector<std::string>& args) {
  if (args.empty()) return 2;
  const bool cleared = ClipboardClear();
  const bool set = ClipboardSetText(args[0]);
  Obj().b("cleared", cleared).b("set", set).s("ready", "clipboard").print();
  PumpFor(std::chrono::milliseconds(static_cast<int>(std::atof(Arg(args, "--seconds", "3").c_str()) * 1000)));
  return 0;
}

// open URI: the desktop's default handler.
int Open(const std::vector<std::string>& args) {
  if (args.empty()) return 2;
  const OpenResult r = OpenWithDefaultHandler(args[0]);
  Obj().b("done", r.done).s("how", r.how).s("error", r.error).print();
  return r.done ? 0 : 1;
}

std::string AnswerJson(const AccessibleAtPoint& a) {
  Obj o;
  o.s("status", LookupStatusName(a.status))
      .n("x", a.x)
      .n("y", a.y)
      .n("pid", a.pid)
      .s("window", a.windowTitle)
      .s("application", a.application)
      .n("role", a.role)
      .s("role_name", a.roleName)
      .s("localized_role", a.localizedRoleName)
      .s("name", a.name)
      .s("description", a.description)
      .raw("value", a.value ? Quote(*a.value) : "null")
      .n("helper_us", a.helperMicroseconds)
      .s("kind", ObjectKindName(a.kind))
      .s("name_from", a.nameFrom == NameFrom::Own ? "own" : a.nameFrom == NameFrom::Label ? "label" : "ancestor")
      .n("checked", a.checked)
      .s("id", a.objectId)
      .n("window_id", static_cast<double>(a.windowId))
      .s("window_type", a.windowType)
      .s("frame", a.frameName)
      .raw("min", a.minimum ? Quote(*a.minimum) : "null")
      .raw("max", a.maximum ? Quote(*a.maximum) : "null")
      .s("orientation", a.orientation);
  if (a.text) {
    Obj t;
    t.n("count", a.text->characterCount)
        .n("offset", a.text->offset)
        .n("line_start", a.text->lineStart)
        .n("line_end", a.text->lineEnd)
        .s("line", a.text->line)
        .n("word_start", a.text->wordStart)
        .n("word_end", a.text->wordEnd)
        .s("word", a.text->word)
        .b("multi_line", a.text->multiLine);
    o.raw("text", t.str());
  } else {
    o.raw("text", "null");
  }
  if (a.entry) {
    o.raw("entry", Obj().n("index", a.entry->index).n("first_visible", a.entry->firstVisible).n("count", a.entry->count).str());
  } else {
    o.raw("entry", "null");
  }
  return o.str();
}

// lookup-serve [--bound MS]: "X Y" lines on the standard input, one answer a line, with the
// time the program would have waited.
int LookupServe(const std::vector<std::string>& args) {
  LookupOptions options;
  options.bound = std::chrono::milliseconds(std::atoi(Arg(args, "--bound", "40").c_str()));
  std::string error;
  auto lookup = AccessibleLookup::Start(options, &error);
  if (!lookup) {
    Obj().s("error", error).print();
    return 1;
  }
  Obj().s("ready", "lookup").n("helper_pid", lookup->HelperPid()).print();
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    int x = 0, y = 0;
    if (!(in >> x >> y)) continue;
    const auto t0 = Clock::now();
    const auto answer = lookup->At(x, y);
    const double waited = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    Obj().n("wait_ms", waited).raw("answer", answer ? AnswerJson(*answer) : "null").print();
  }
  return 0;
}

// input-bench [--count N]: the cost of the pointer and keymap questions.
int InputBench(const std::vector<std::string>& args) {
  std::string error;
  auto input = PointerAndKeys::Open("", &error);
  if (!input) {
    Obj().s("error", error).print();
    return 1;
  }
  const int count = std::atoi(Arg(args, "--count", "2000").c_str());
  const auto measure = [count](auto&& call) {
    std::vector<double> us;
    for (int i = 0; i < count; ++i) {
      const auto t0 = Clock::now();
      call();
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    return std::pair(us[us.size() / 2], us[us.size() * 9 / 10]);
  };
  const auto pointer = measure([&] { input->Pointer(); });
  const auto key = measure([&] { input->Key(ModifierKey::Control); });
  Obj()
      .n("pointer_median_us", pointer.first)
      .n("pointer_p90_us", pointer.second)
      .n("key_median_us", key.first)
      .n("key_p90_us", key.second)
      .print();
  return 0;
}

void Usage() {
  std::printf(
      "orvella-linux-probe COMMAND ...: one component of Orvella's Linux program at a time\n"
      "  speak FIRST SECOND [--gap MS]   speech-dispatcher: the second text cuts the first\n"
      "  speak-wait TEXT                 speak and wait while a 30 ms timer ticks\n"
      "  voice                           rate, volume, the three voices\n"
      "  tones [--seconds S] [--font F]  FluidSynth: a sweep on channels 13 and 14\n"
      "  clicks [--seconds S]            XInput2: every click, paired into double clicks\n"
      "  keys [--seconds S]              Ctrl and Shift as the poll sees them\n"
      "  panel [--minimize yes]          the GTK control panel and its boxes\n"
      "  files                           ORV.ini and the state files in the XDG folders\n"
      "  autostart on|off [--exe PATH]   the XDG autostart entry\n"
      "  clipboard TEXT [--seconds S]    the clipboard\n"
      "  open URI                        the desktop's default handler\n"
      "  lookup-serve [--bound MS]       AT-SPI: \"X Y\" lines in, one answer a line out\n"
      "  input-bench [--count N]         the cost of the pointer and keymap questions\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
    Usage();
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  const bool needsGtk = command == "panel" || command == "clipboard" || command == "clicks";
  if (needsGtk && !gtk_init_check(&argc, &argv)) {
    Obj().s("error", "no display for GTK").print();
    return 1;
  }
  if (command == "speak") return Speak(args);
  if (command == "speak-wait") return SpeakWait(args);
  if (command == "voice") return Voice(args);
  if (command == "tones") return Tones(args);
  if (command == "clicks") return Clicks(args);
  if (command == "keys") return Keys(args);
  if (command == "panel") return Panel(args);
  if (command == "files") return Files(args);
  if (command == "autostart") return Autostart(args);
  if (command == "clipboard") return Clipboard(args);
  if (command == "open") return Open(args);
  if (command == "lookup-serve") return LookupServe(args);
  if (command == "input-bench") return InputBench(args);
  Usage();
  return 2;
}
