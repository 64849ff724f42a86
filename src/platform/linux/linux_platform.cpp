#include "platform/linux/linux_platform.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <map>
#include <set>

#include "platform/linux/atspi_lookup.h"
#include "platform/linux/autostart.h"
#include "platform/linux/desktop_shell.h"
#include "platform/linux/event_log.h"
#include "platform/linux/fluid_synth.h"
#include "platform/linux/gtk_panel.h"
#include "platform/linux/pure/linux_reading.h"
#include "platform/linux/pure/speech_scales.h"
#include "platform/linux/speechd_voice.h"
#include "platform/linux/x11_clicks.h"
#include "platform/linux/x11_input.h"
#include "platform/linux/xdg_files.h"
#include "platform/reading.h"

namespace orv::lin {

using Json = nlohmann::json;

namespace {

constexpr int kMmsysErrError = 1;
constexpr int kMmsysErrInvalHandle = 5;
// While the poll timer sleeps, a tick now and then all the same when the X server cannot
// report warps: a pointer that another program moves (a screen reader's mouse routing, a
// warp) makes no raw input event.
constexpr guint kSleepCheckMs = 2000;

bool IsFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// --- the shared state --------------------------------------------------------------------

class SpeechdEngineVoice;

struct Shared {
  EventLog log;
  // The program's voice while it has one, and the missing part last told through it.
  SpeechdEngineVoice* voice = nullptr;
  std::string toldProblem;
  std::unique_ptr<PointerAndKeys> input;
  std::unique_ptr<AccessibleLookup> lookup;
  std::string lookupError;
  std::optional<ProgramFiles> files;
  BackendOptions options;

  // Counts the poll timer's ticks.
  std::uint64_t tick = 0;
};

// --- the pointer and the keys ------------------------------------------------------------

class LinuxInput final : public Input {
 public:
  explicit LinuxInput(Shared& s) : s_(s) {}
  std::optional<Point> PointerPosition() override {
    auto p = s_.input->Pointer();
    if (!p) return std::nullopt;
    return Point{p->x, p->y};
  }
  // Within one tick every question about a key gets the answer its first one got. A tick
  // asks for Ctrl once to see whether it was just pressed, and again while it finds out what
  // lies under the pointer, which here waits for the accessibility helper for up to 40 ms:
  // a press that came during that wait would be seen there first, and the next tick would
  // find Ctrl already down and never announce it. The press is then seen at the next tick.
  std::optional<orv::KeyState> QueryKey(Key key) override {
    const int k = static_cast<int>(key);
    const auto now = std::chrono::steady_clock::now();
    Asked& asked = asked_[k];
    if (asked.state && asked.tick == s_.tick && now - asked.when < kSameTick) return asked.state;
    std::optional<lin::KeyState> state;
    switch (key) {
      case Key::Control: state = s_.input->Key(ModifierKey::Control); break;
      case Key::Shift: state = s_.input->Key(ModifierKey::Shift); break;
      case Key::LeftButton: state = s_.input->LeftButton(); break;
    }
    if (!state) return std::nullopt;
    // Troubleshooting: when Ctrl or Shift changed, and a press that came between two questions.
    if (key != Key::LeftButton && (state->down != lastDown_[k] || (state->pressedSinceLastAsked && !state->down))) {
      s_.log.Record({{"ev", "key"}, {"key", key == Key::Control ? "ctrl" : "shift"}, {"down", state->down},
                     {"pressed", state->pressedSinceLastAsked}});
    }
    lastDown_[k] = state->down;
    asked = Asked{s_.tick, now, orv::KeyState{state->down, state->pressedSinceLastAsked}};
    return asked.state;
  }

 private:
  static constexpr std::chrono::milliseconds kSameTick{100};
  struct Asked {
    std::uint64_t tick = 0;
    std::chrono::steady_clock::time_point when;
    std::optional<orv::KeyState> state;
  };
  Shared& s_;
  bool lastDown_[3] = {false, false, false};
  Asked asked_[3];
};

// --- tones ---------------------------------------------------------------------------------

class LinuxMedia final : public Multimedia {
 public:
  explicit LinuxMedia(Shared& s) : s_(s) {}

  // The synthesizer is the one device.
  std::uint32_t MidiOutputCount() override { return 1; }

  MidiOpenResult OpenMidiOutput() override {
    MidiOpenResult r;
    if (!synth_ && !failed_) {
      SynthOptions options;
      options.soundFont = s_.options.soundFont;
      SynthStart start = Synthesizer::Start(options);
      if (start.synth) {
        synth_ = std::move(start.synth);
        s_.log.Record({{"ev", "synthesizer"}, {"sound_font", start.soundFont}, {"driver", start.audioDriver},
                       {"start_ms", start.startMilliseconds}});
      } else {
        failed_ = true;
        problem_ = start.userWords;
        s_.log.Record({{"ev", "synthesizer"}, {"error", start.error}});
        std::fprintf(stderr, "orvella: the synthesizer cannot start: %s\n", start.error.c_str());
      }
    }
    if (!synth_) {
      r.result = kMmsysErrError;
    } else {
      r.handle = nextHandle_++;
      open_.insert(r.handle);
    }
    Json e{{"ev", "midi_device"}, {"call", "open"}, {"device", -1}, {"result", r.result}};
    if (r.result == 0) e["handle"] = r.handle;
    s_.log.Record(e);
    return r;
  }

  std::uint32_t SendMidi(std::uint64_t handle, std::uint8_t status, std::int64_t data1, std::int64_t data2) override {
    const bool open = open_.count(handle) != 0;
    if (s_.log.IsOpen()) {
      const char* kind = (status & 0xF0) == 0xC0 ? "program" : (status & 0xF0) == 0x90 ? "note_on"
                         : (status & 0xF0) == 0x80 ? "note_off" : "other";
      Json e{{"ev", open ? "midi" : "midi_rejected"}, {"kind", kind}, {"channel", status & 0x0F}, {"data1", data1}};
      if ((status & 0xF0) != 0xC0) e["data2"] = data2;
      // The number the Windows program hands its device for the same message.
      e["raw"] = static_cast<std::uint32_t>(status) + 256u * static_cast<std::uint32_t>(data1) +
                 65536u * static_cast<std::uint32_t>(data2);
      s_.log.Record(e);
    }
    if (!open) return kMmsysErrInvalHandle;
    // A MIDI cable carries seven bits of each data byte; the synthesizer refuses more.
    const bool wasStreaming = synth_->Streaming();
    const auto t0 = std::chrono::steady_clock::now();
    synth_->Send(static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1 & 0x7F),
                 static_cast<std::uint8_t>(data2 & 0x7F));
    if (!wasStreaming && synth_->Streaming()) {
      // The first note after a rest opened the output stream again: how long that took.
      s_.log.Record({{"ev", "synthesizer"}, {"stream", "opened"},
                     {"open_ms", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count()}});
    }
    return 0;
  }

  std::uint32_t CloseMidiOutput(std::uint64_t handle) override {
    const bool open = open_.erase(handle) != 0;
    if (open && open_.empty() && synth_) synth_->Silence();
    s_.log.Record({{"ev", "midi_device"}, {"call", "close"}, {"result", open ? 0 : kMmsysErrInvalHandle}});
    return open ? 0 : kMmsysErrInvalHandle;
  }

  // The program plays no sounds of its own besides the tones: nothing to stop.
  void StopProgramSounds() override {}
  std::string MidiOutputProblem() override { return problem_; }

 private:
  Shared& s_;
  std::unique_ptr<Synthesizer> synth_;
  bool failed_ = false;
  std::string problem_;
  std::uint64_t nextHandle_ = 1;
  std::set<std::uint64_t> open_;
};

// --- speech --------------------------------------------------------------------------------

// The three voices the program chooses among, as speech-dispatcher's voice types.
struct VoiceChoice {
  const char* description;
  VoiceType type;
};
constexpr VoiceChoice kVoices[] = {
    {"Mary (speech-dispatcher female 1)", VoiceType::Female1},
    {"Mike (speech-dispatcher male 1)", VoiceType::Male1},
    {"Sam (speech-dispatcher male 2)", VoiceType::Male2},
};
constexpr int kAsync = 1;
constexpr int kPurge = 2;

std::optional<std::int32_t> RoundedInRange(double v, int lo, int hi) {
  if (!std::isfinite(v)) return std::nullopt;
  const double r = std::nearbyint(v);  // round half to even
  if (r < lo || r > hi) return std::nullopt;
  return static_cast<std::int32_t>(r);
}

class SpeechdEngineVoice final : public Sapi5Voice {
 public:
  SpeechdEngineVoice(Shared& s, std::unique_ptr<SpeechDispatcherVoice> voice, std::function<void()> pump)
      : s_(s), voice_(std::move(voice)), pump_(std::move(pump)) {
    s_.voice = this;
  }
  ~SpeechdEngineVoice() override {
    if (s_.voice == this) s_.voice = nullptr;
  }

  std::optional<std::int32_t> GetRate() override { return rate_; }
  bool SetRate(double rate) override {
    const auto r = RoundedInRange(rate, -10, 10);
    if (!r) return false;
    rate_ = *r;
    voice_->SetRate(SpeechdRateForProgramRate(rate_));
    Record("Rate", {{"value", rate_}});
    return true;
  }
  bool SetVolume(double volume) override {
    const auto v = RoundedInRange(volume, 0, 100);
    if (!v) return false;
    volume_ = *v;
    voice_->SetVolume(SpeechdVolumeForPercent(volume_));
    Record("Volume", {{"value", volume_}});
    return true;
  }
  bool Speak(const std::string& text, std::optional<std::int32_t> flags) override {
    const std::int32_t f = flags.value_or(0);
    Json extra{{"text", text}};
    if (flags) extra["flags"] = *flags;
    extra["rate"] = rate_;
    extra["volume"] = volume_;
    extra["voice"] = kVoices[voiceIndex_].description;
    Record("Speak", extra);
    const bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
    if (blank) {
      // Nothing to say: a purge silences what is being said.
      if (f & kPurge) voice_->Cancel();
      return true;
    }
    if (f & kAsync) return voice_->Speak(text).has_value();
    // speech-dispatcher now and then reports neither the end nor the cancelling of a text
    // that follows quickly on cancelled ones: the wait ends at the latest when the text would
    // surely have been said at the slowest rate, so that the program never stays frozen.
    const auto limit = std::chrono::milliseconds(3000 + 200 * static_cast<std::int64_t>(text.size()));
    return voice_->SpeakAndWait(text, pump_, limit);
  }
  std::optional<std::int32_t> VoiceCount() override { return static_cast<std::int32_t>(std::size(kVoices)); }
  std::optional<std::string> VoiceDescription(std::int32_t index) override {
    if (index < 0 || index >= static_cast<std::int32_t>(std::size(kVoices))) return std::nullopt;
    return std::string(kVoices[index].description);
  }
  bool SetVoice(std::int32_t index) override {
    if (index < 0 || index >= static_cast<std::int32_t>(std::size(kVoices))) return false;
    voiceIndex_ = index;
    voice_->SetVoiceType(kVoices[index].type);
    Record("Voice", {{"index", index}, {"description", kVoices[index].description}});
    return true;
  }

 private:
  void Record(const char* call, const Json& extra) {
    if (!s_.log.IsOpen()) return;
    Json e{{"ev", "speech"}, {"engine", "sapi5"}, {"call", call}};
    for (const auto& [k, v] : extra.items()) e[k] = v;
    s_.log.Record(e);
  }
  Shared& s_;
  std::unique_ptr<SpeechDispatcherVoice> voice_;
  std::function<void()> pump_;
  std::int32_t rate_ = 0;
  std::int32_t volume_ = 100;
  std::int32_t voiceIndex_ = 0;
};

class LinuxEngines final : public SpeechEngines {
 public:
  LinuxEngines(Shared& s, std::function<void()> pump) : s_(s), pump_(std::move(pump)) {}
  std::unique_ptr<Sapi5Voice> CreateSapi5Voice() override {
    SpeechOpen open = SpeechDispatcherVoice::Open("orvella");
    if (!open.voice) {
      s_.log.Record({{"ev", "speech_server"}, {"error", open.error}});
      std::fprintf(stderr, "orvella: %s\n", open.error.c_str());
      return nullptr;
    }
    return std::make_unique<SpeechdEngineVoice>(s_, std::move(open.voice), pump_);
  }
  // One speech server, one shape of engine.
  std::unique_ptr<Sapi4Control> CreateSapi4Control() override { return nullptr; }

 private:
  Shared& s_;
  std::function<void()> pump_;
};

// --- starting at logon ---------------------------------------------------------------------

// The account's own XDG autostart entry. Every user's (/etc/xdg/autostart) would need root:
// the program never makes one, and one made by the administrator is reported as there.
class LinuxStartAtLogon final : public StartAtLogon {
 public:
  explicit LinuxStartAtLogon(Shared& s) : s_(s) {}
  bool Install(LogonScope scope) override {
    if (scope == LogonScope::EveryUser) return false;
    const std::string program = InstalledExecutable();
    const AutostartResult r = program.empty()
                                  ? AutostartResult{false, "the program's file was removed while it ran, so there is "
                                                           "nothing to start; start Orvella again, then try once more"}
                                  : InstallAutostartEntry(s_.files->Dirs(), program);
    Record("install", r);
    problem_ = r.done ? "" : r.error;
    return r.done;
  }
  std::string InstallProblem() override { return problem_; }
  LogonEntry Remove(LogonScope scope) override {
    if (scope == LogonScope::EveryUser) return Installed(scope);
    const AutostartResult r = RemoveAutostartEntry(s_.files->Dirs());
    Record("remove", r);
    return Installed(scope);
  }
  LogonEntry Installed(LogonScope scope) override {
    if (scope == LogonScope::EveryUser) {
      return IsFile("/etc/xdg/autostart/orvella.desktop") ? LogonEntry::Present : LogonEntry::Absent;
    }
    return AutostartEntryInstalled(s_.files->Dirs()) ? LogonEntry::Present : LogonEntry::Absent;
  }

 private:
  void Record(const char* op, const AutostartResult& r) {
    Json e{{"ev", "autostart"}, {"op", op}, {"path", AutostartEntryPath(s_.files->Dirs())}, {"done", r.done}};
    if (!r.done) e["error"] = r.error;
    s_.log.Record(e);
  }
  Shared& s_;
  std::string problem_;
};

// --- shell and clipboard -------------------------------------------------------------------

class LinuxShell final : public Shell {
 public:
  explicit LinuxShell(Shared& s) : s_(s) {}
  bool OpenLink(const std::string& link) override {
    const OpenResult r = OpenWithDefaultHandler(link);
    Json e{{"ev", "shell"}, {"op", "open"}, {"file", link}, {"result", r.done ? 42 : 2}, {"how", r.how}};
    if (!r.done) e["error"] = r.error;
    s_.log.Record(e);
    return r.done;
  }
  bool ClipboardClear() override {
    const bool ok = orv::lin::ClipboardClear();
    s_.log.Record({{"ev", "clipboard"}, {"op", "clear"}, {"ok", ok}});
    return ok;
  }
  bool ClipboardSetText(const std::string& text) override {
    const bool ok = orv::lin::ClipboardSetText(text);
    s_.log.Record({{"ev", "clipboard"}, {"op", "set"}, {"text", text}, {"ok", ok}});
    return ok;
  }
 private:
  Shared& s_;
};

// --- files ---------------------------------------------------------------------------------

// The program's own files are in the XDG folders. An earlier version's first-run flag in the
// current directory exists only on Windows: nothing is ever found or written there.
class LinuxFiles final : public FileSystem {
 public:
  explicit LinuxFiles(Shared& s) : s_(s) {}
  std::string PathText(Place place, const std::string& name) override {
    if (place == Place::CurrentDirectory) return name;
    return s_.files->PathOf(name).value_or(name);
  }
  bool FileExists(Place place, const std::string& name) override {
    return place == Place::ProgramFolder && s_.files->Exists(name);
  }
  std::optional<std::string> ReadFile(Place place, const std::string& name) override {
    if (place != Place::ProgramFolder) return std::nullopt;
    return s_.files->Read(name);
  }
  bool WriteFile(Place place, const std::string& name, const std::string& content) override {
    const bool ok = place == Place::ProgramFolder && s_.files->Write(name, content);
    Record(name, content, ok, true);
    return ok;
  }
  bool OverwriteFile(Place place, const std::string& name, const std::string& content) override {
    const auto full = place == Place::ProgramFolder ? s_.files->PathOf(name) : std::nullopt;
    bool ok = false;
    if (full && MakeFolders(FolderOf(*full))) {
      if (std::FILE* f = std::fopen(full->c_str(), "wbe")) {
        ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
        ok = std::fclose(f) == 0 && ok;
      }
    }
    Record(name, content, ok, false);
    return ok;
  }
  bool AppendFile(Place place, const std::string& name, const std::string& content) override {
    const bool ok = place == Place::ProgramFolder && s_.files->Append(name, content);
    if (ok) s_.log.Record({{"ev", "file_append"}, {"path", Where(name)}, {"content", content}});
    return ok;
  }
  bool RemoveUnfinishedWrite(Place place, const std::string& name) override {
    const auto full = place == Place::ProgramFolder ? s_.files->PathOf(name) : std::nullopt;
    if (!full) return false;
    // A replacement writes "NAME.new-..." beside the file and renames it over the file.
    const std::string folder = FolderOf(*full);
    const std::string prefix = name + ".new-";
    bool removed = false;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n.compare(0, prefix.size(), prefix) == 0 && unlink((folder + "/" + n).c_str()) == 0) removed = true;
      }
      closedir(d);
    }
    if (removed) s_.log.Record({{"ev", "unfinished_write_removed"}, {"path", *full}});
    return removed;
  }

 private:
  std::string Where(const std::string& name) { return s_.files->PathOf(name).value_or(name); }
  void Record(const std::string& name, const std::string& content, bool ok, bool atomic) {
    if (!ok) {
      s_.log.Record({{"ev", "file_write_failed"}, {"path", Where(name)}});
      return;
    }
    s_.log.Record({{"ev", "file_write"}, {"path", Where(name)}, {"content", content}, {"atomic", atomic}});
  }
  Shared& s_;
};

// --- the toolkit: GTK's main loop, the panel, the boxes ----------------------------------

class GtkToolkit final : public Toolkit {
 public:
  explicit GtkToolkit(Shared& s) : s_(s) {}
  ~GtkToolkit() override {
    StopTimerSource();
    StopWake();
    StopDrain();
    if (clickSource_) g_source_remove(clickSource_);
  }

  bool MakePanel(const PanelDescription& description) override {
    if (panel_) return false;  // one panel
    PanelEvents events;
    events.command = [this](const std::string& control) {
      Wake();
      if (sink_) sink_->OnCommand(control);
    };
    events.closeRequested = [this] { Terminate(); };
    panel_ = GtkPanel::Create(description, std::move(events));
    if (!panel_) return false;
    UpdateDrain();
    return true;
  }
  void ShowPanel() {
    if (panel_) panel_->Show();
  }
  int Run() {
    gtk_main();
    return 0;
  }
  // The window closes (the window manager, the session's end, SIGTERM): the program's
  // teardown runs, then the process ends.
  void Terminate() {
    if (terminated_) return;
    terminated_ = true;
    StopTimerSource();
    StopWake();
    StopDrain();
    if (sink_) sink_->OnTerminate();
    s_.log.Record({{"ev", "end"}, {"how", "closed"}});
    // Inside a pump or a box the program's code is still under way below this call.
    if (nesting_ > 0) std::_Exit(0);
    gtk_main_quit();
  }

  void SetEventSink(AppEvents* sink) override { sink_ = sink; }

  void SetTimerInterval(int milliseconds) override {
    interval_ = milliseconds;
    Apply();
  }
  void SetTimerEnabled(bool enabled) override {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Apply();
  }
  bool TimerEnabled() override { return enabled_; }

  void PauseTimerUntilInput() override {
    if (asleep_ || timerSource_ == 0 || terminated_) return;
    // An input that came while the tick ran may not have been seen by it.
    if (s_.input->TakeActivity()) return;
    StopTimerSource();
    asleep_ = true;
    wakeSource_ = g_unix_fd_add(s_.input->ConnectionFd(), G_IO_IN, &GtkToolkit::OnInputReadable, this);
    // A warp wakes the timer as a move does; where the X server cannot report one, a look
    // every two seconds finds the pointer where it went.
    if (s_.input->WarpFd() >= 0) {
      warpSource_ = g_unix_fd_add(s_.input->WarpFd(), G_IO_IN, &GtkToolkit::OnWarpReadable, this);
    } else {
      sleepCheck_ = g_timeout_add(kSleepCheckMs, &GtkToolkit::OnSleepCheck, this);
    }
  }

  void PumpMessages() override {
    ++nesting_;
    for (int i = 0; i < 200 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    --nesting_;
  }
  void WaitForMessages(int milliseconds) override {
    ++nesting_;
    bool due = false;
    const guint t = g_timeout_add(static_cast<guint>(std::max(0, milliseconds)), +[](gpointer flag) -> gboolean {
      *static_cast<bool*>(flag) = true;
      return G_SOURCE_REMOVE;
    }, &due);
    g_main_context_iteration(nullptr, TRUE);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (!due) g_source_remove(t);
    --nesting_;
  }
  std::int32_t MessageBox(const std::string& prompt, std::int32_t buttons, const std::string& title) override {
    s_.log.Record({{"ev", "dialog"}, {"kind", "msgbox"}, {"prompt", prompt}, {"buttons", buttons}, {"title", title}});
    ++nesting_;
    const int answer = RunMessageBox(prompt, buttons, title);
    --nesting_;
    s_.log.Record({{"ev", "dialog_answer"}, {"kind", "msgbox"}, {"answer", answer}});
    return answer;
  }
  std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) override {
    s_.log.Record({{"ev", "dialog"}, {"kind", "inputbox"}, {"prompt", prompt}, {"title", title}, {"default", defaultText}});
    ++nesting_;
    const auto answer = RunInputBox(prompt, title, defaultText);
    --nesting_;
    Json e{{"ev", "dialog_answer"}, {"kind", "inputbox"}, {"text", answer.value_or("")}};
    if (!answer) e["cancelled"] = true;
    s_.log.Record(e);
    return answer.value_or("");
  }

  void MinimizePanel() override {
    s_.log.Record({{"ev", "window"}, {"op", "minimize"}});
    if (panel_) panel_->Minimize();
  }
  void SetMenuChecked(const std::string& control, bool checked) override {
    s_.log.Record({{"ev", "menu_check"}, {"control", control}, {"checked", checked}});
    if (panel_) panel_->SetChecked(control, checked);
  }
  Hwnd PanelWindow() override { return panel_ ? panel_->XWindow() : 0; }
  void EnableClickHook() override {
    if (clicks_) return;
    std::string error;
    clicks_ = ClickWatcher::Open("", &error);
    s_.log.Record({{"ev", "click_hook"}, {"on", clicks_ != nullptr}});
    if (!clicks_) {
      std::fprintf(stderr, "orvella: clicks cannot be heard: %s\n", error.c_str());
      return;
    }
    clicks_->SetLimits(DesktopDoubleClickLimits());
    clickSource_ = g_unix_fd_add(clicks_->ConnectionFd(), G_IO_IN, &GtkToolkit::OnClicksReadable, this);
  }

  std::optional<Size> ScreenSizePixels() override {
    auto size = s_.input->Screen();
    if (!size) return std::nullopt;
    return Size{static_cast<double>(std::max(0, size->width)), static_cast<double>(std::max(0, size->height))};
  }
  double SecondsSinceMidnight() override {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(ms) / 1000.0;
  }

  // A lock on a file of the user's runtime folder (of the state folder where there is none),
  // one per display: the first copy holds it until its process ends, also by a kill, and a
  // later copy finds it held.
  bool ClaimOnlyInstance() override {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && runtime[0] == '/' ? runtime : orv::lin::ProgramFolder(s_.files->Dirs(), FilePlace::State);
    if (folder.empty() || !MakeFolders(folder)) return true;
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    for (char& c : display) {
      if (c == '/') c = '_';
    }
    const std::string path = folder + "/orvella-" + display + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      s_.log.Record({{"ev", "instance"}, {"lock", path}, {"error", std::strerror(errno)}});
      return true;  // nothing to tell by: the program runs
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      close(fd);
      s_.log.Record({{"ev", "instance"}, {"lock", path}, {"claimed", !held}});
      return !held;
    }
    s_.log.Record({{"ev", "instance"}, {"lock", path}, {"claimed", true}});
    return true;  // the descriptor stays open, and the lock held, until the process ends
  }

  [[noreturn]] void EndProcess() override {
    s_.log.Record({{"ev", "end"}, {"how", "EndProcess"}});
    // Not every stream: libspeechd's reading thread holds its connection's stream locked
    // while it waits for the server, and flushing that one would wait for ever.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
  }

 private:
  void Apply() {
    StopWake();
    StopTimerSource();
    if (enabled_ && interval_ > 0 && !terminated_) StartTimerSource();
    UpdateDrain();
  }
  // While the timer is off (the start-up's boxes, a spoken answer to Ctrl) nothing asks the
  // X server about the pointer, and the raw events of every move would pile up there: they
  // are read once a second, their marks kept for the next tick. While the timer ticks or
  // sleeps, the ticks and the wake-up read them.
  void UpdateDrain() {
    const bool needed = !(enabled_ && interval_ > 0) && !terminated_;
    if (needed && drainSource_ == 0) {
      drainSource_ = g_timeout_add_seconds(1, +[](gpointer self) -> gboolean {
        static_cast<GtkToolkit*>(self)->s_.input->Drain();
        return G_SOURCE_CONTINUE;
      }, this);
    } else if (!needed) {
      StopDrain();
    }
  }
  void StopDrain() {
    if (drainSource_ != 0) g_source_remove(drainSource_);
    drainSource_ = 0;
  }
  void StartTimerSource() {
    GSource* source = g_timeout_source_new(static_cast<guint>(interval_));
    g_source_set_callback(source, &GtkToolkit::OnTick, this, nullptr);
    timerSource_ = g_source_attach(source, nullptr);
    g_source_unref(source);
  }
  void StopTimerSource() {
    if (timerSource_ != 0) g_source_remove(timerSource_);
    timerSource_ = 0;
  }
  void StopWake() {
    if (wakeSource_ != 0) g_source_remove(wakeSource_);
    wakeSource_ = 0;
    if (warpSource_ != 0) g_source_remove(warpSource_);
    warpSource_ = 0;
    if (sleepCheck_ != 0) g_source_remove(sleepCheck_);
    sleepCheck_ = 0;
    asleep_ = false;
  }
  // The timer ticks again at its interval, counted from now.
  void Wake() {
    if (!asleep_) return;
    StopWake();
    if (enabled_ && interval_ > 0 && !terminated_) StartTimerSource();
  }

  static gboolean OnTick(gpointer self) {
    auto* t = static_cast<GtkToolkit*>(self);
    // The next tick is due one interval from now. It may come inside a call of this tick
    // that lets messages run, as the system's timer messages do; the source that fired
    // ends here, so that it is not found due again inside this tick.
    t->timerSource_ = 0;
    t->StartTimerSource();
    // Inputs from here on are those the tick may not have seen.
    t->s_.input->TakeActivity();
    ++t->s_.tick;
    if (t->sink_) t->sink_->OnTimer();
    t->TellProblem();
    return G_SOURCE_REMOVE;
  }
  // A part the program needs that is missing (nothing can be read from the screen) is told
  // once, when it is found, and again when it is back; the program goes on meanwhile.
  void TellProblem() {
    std::string problem = s_.lookup ? s_.lookup->Problem() : "";
    if (!s_.lookup && !s_.lookupError.empty()) {
      problem = "Nothing on the screen can be read, because the accessibility helper orvella-atspi cannot be "
                "started (" + s_.lookupError + "). Install Orvella again.";
    }
    if (problem == s_.toldProblem) return;
    const std::string said = problem.empty() ? "The screen can be read again." : problem;
    s_.toldProblem = problem;
    s_.log.Record({{"ev", "missing_part"}, {"text", said}});
    std::fprintf(stderr, "orvella: %s\n", said.c_str());
    if (s_.voice) s_.voice->Speak(said, kAsync);
  }
  static gboolean OnInputReadable(gint, GIOCondition, gpointer self) {
    auto* t = static_cast<GtkToolkit*>(self);
    if (!t->s_.input->TakeActivity()) return G_SOURCE_CONTINUE;
    t->wakeSource_ = 0;  // this source ends with the return below
    t->Wake();
    // The tick at once (it comes within the interval of the move, as every first tick after
    // one does): the pointer's arrival is read now, not one interval later.
    if (t->timerSource_ != 0) {
      t->StopTimerSource();
      OnTick(t);
    }
    return G_SOURCE_REMOVE;
  }
  static gboolean OnWarpReadable(gint, GIOCondition, gpointer self) {
    auto* t = static_cast<GtkToolkit*>(self);
    if (!t->s_.input->TakeActivity()) return G_SOURCE_CONTINUE;
    t->warpSource_ = 0;  // this source ends with the return below
    t->Wake();
    if (t->timerSource_ != 0) {
      t->StopTimerSource();
      OnTick(t);
    }
    return G_SOURCE_REMOVE;
  }
  static gboolean OnSleepCheck(gpointer self) {
    auto* t = static_cast<GtkToolkit*>(self);
    t->sleepCheck_ = 0;  // this source ends with the return below
    t->Wake();
    // The tick at once: it finds the pointer where it is and sleeps again if nothing moved.
    if (t->timerSource_ != 0) {
      t->StopTimerSource();
      OnTick(t);
    }
    return G_SOURCE_REMOVE;
  }
  static gboolean OnClicksReadable(gint, GIOCondition, gpointer self) {
    auto* t = static_cast<GtkToolkit*>(self);
    const auto events = t->clicks_->TakeEvents();
    if (!events.empty()) t->Wake();
    for (const ClickEvent& e : events) {
      if (t->sink_) t->sink_->OnButtonEvent(EventFor(e));
    }
    return G_SOURCE_CONTINUE;
  }
  static ButtonEvent EventFor(const ClickEvent& e) {
    ButtonEvent out;
    out.button = e.button == Button::Left ? MouseButton::Left : e.button == Button::Right ? MouseButton::Right
                                                                                         : MouseButton::Middle;
    out.action = e.kind == ClickKind::Down ? ButtonAction::Down : e.kind == ClickKind::Up ? ButtonAction::Up
                                                                                         : ButtonAction::Double;
    return out;
  }

  Shared& s_;
  AppEvents* sink_ = nullptr;
  std::unique_ptr<GtkPanel> panel_;
  std::unique_ptr<ClickWatcher> clicks_;
  guint clickSource_ = 0;
  guint timerSource_ = 0;
  guint wakeSource_ = 0;
  guint warpSource_ = 0;
  guint sleepCheck_ = 0;
  guint drainSource_ = 0;
  int interval_ = 0;
  bool enabled_ = false;
  bool asleep_ = false;
  bool terminated_ = false;
  int nesting_ = 0;
};

// --- everything together -----------------------------------------------------------------

class LinuxBackend final : public Backend {
 public:
  LinuxBackend()
      : input_(s_),
        reading_([this](Point p) -> std::optional<AccessibleAtPoint> {
          if (!s_.lookup) return std::nullopt;
          return s_.lookup->At(p.x, p.y);
        }),
        media_(s_), engines_(s_, [this] { toolkit_.PumpMessages(); }),
        logon_(s_), shell_(s_), toolkit_(s_), files_(s_),
        platform_{reading_, media_, engines_, logon_, shell_, toolkit_, files_, input_} {}

  bool Init(const BackendOptions& options, std::string* error) {
    s_.options = options;
    if (!options.logPath.empty() && !s_.log.Open(options.logPath, error)) return false;
    s_.input = PointerAndKeys::Open("", error);
    if (!s_.input) return false;
    s_.files = ProgramFiles::FromEnvironment();
    if (!s_.files) {
      if (error) *error = "no home folder is known, so the settings have nowhere to go";
      return false;
    }
    LookupOptions lookup;
    lookup.helperPath = options.helperPath.empty() ? FindAccessibilityHelper(RunningExecutable()) : options.helperPath;
    if (lookup.helperPath.empty()) {
      s_.lookupError = "the accessibility helper orvella-atspi is not installed";
    } else {
      s_.lookup = AccessibleLookup::Start(lookup, &s_.lookupError);
    }
    if (!s_.lookup) std::fprintf(stderr, "orvella: nothing under the pointer can be read: %s\n", s_.lookupError.c_str());
    s_.log.Record({{"ev", "start"}, {"helper", lookup.helperPath}, {"helper_pid", s_.lookup ? s_.lookup->HelperPid() : 0},
                   {"config", orv::lin::ProgramFolder(s_.files->Dirs(), FilePlace::Config)},
                   {"state", orv::lin::ProgramFolder(s_.files->Dirs(), FilePlace::State)}});
    // The end of the session, or a polite request to end: as when the panel is closed.
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
      g_unix_signal_add(sig, +[](gpointer self) -> gboolean {
        static_cast<GtkToolkit*>(self)->Terminate();
        return G_SOURCE_REMOVE;
      }, &toolkit_);
    }
    return true;
  }

  Platform& platform() override { return platform_; }
  void ShowPanel() override { toolkit_.ShowPanel(); }
  int RunMainLoop() override { return toolkit_.Run(); }

 private:
  Shared s_;
  LinuxInput input_;
  LinuxReading reading_;  // pure/linux_reading.h
  LinuxMedia media_;
  LinuxEngines engines_;
  LinuxStartAtLogon logon_;
  LinuxShell shell_;
  GtkToolkit toolkit_;
  LinuxFiles files_;
  Platform platform_;
};

}  // namespace

std::string FindAccessibilityHelper(const std::string& executable) {
  const std::string folder = FolderOf(executable);
  for (const std::string& candidate : {folder + "/orvella-atspi", folder + "/../lib/orvella/orvella-atspi"}) {
    if (IsFile(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::unique_ptr<Backend> Backend::Create(const BackendOptions& options, std::string* error) {
  auto backend = std::make_unique<LinuxBackend>();
  if (!backend->Init(options, error)) return nullptr;
  return backend;
}

}  // namespace orv::lin
