// The toolkit: GTK's main loop, the poll timer and its sleep at rest, the panel, the boxes.
// Internal to the Linux backend (linux_platform.cpp puts the parts together).
#pragma once

#include "platform/linux/backend_shared.h"
#include "platform/linux/backend_speech.h"

namespace orv::lin::backend {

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
    if (s_.kwin) {
      // Wayland gives clicks to no program but the one clicked (said once: missingFeatures).
      s_.log.Record({{"ev", "click_hook"}, {"on", false}, {"why", "wayland"}});
      return;
    }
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
    if (s_.kwin && std::getenv("WAYLAND_DISPLAY")) display = std::getenv("WAYLAND_DISPLAY");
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
    t->TellMissingFeatures();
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
  // What the desktop does not let the program hear, said once, when the program has its voice;
  // everything else goes on.
  void TellMissingFeatures() {
    if (s_.toldMissingFeatures || s_.missingFeatures.empty() || !s_.voice) return;
    s_.toldMissingFeatures = true;
    s_.log.Record({{"ev", "missing_part"}, {"text", s_.missingFeatures}});
    std::fprintf(stderr, "orvella: %s\n", s_.missingFeatures.c_str());
    s_.voice->Speak(s_.missingFeatures, kAsync);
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

}  // namespace orv::lin::backend
