#include "scenario/narration.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>

#include "core/command_table.h"
#include "text/text.h"

namespace orv::sim {

namespace {

constexpr int kEventChannel = 12;
constexpr int kHigherChannel = 13;
constexpr int kLowerChannel = 14;
constexpr double kToneGapMs = 100;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string FileName(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutMarks(const std::string& caption) { return text::Trim(text::Remove(caption, "&")); }

// The command in the words of the control panel: "Voice > Speed Up", or a button.
std::string CommandWords(const std::string& control) {
  const Command* c = FindCommand(control);
  if (!c) return control;
  if (c->menu.empty()) return "the button " + Quoted(WithoutMarks(c->caption));
  std::string menu = c->menu;
  for (const auto& m : TopMenus()) {
    if (m.control == c->menu) menu = WithoutMarks(m.caption);
  }
  return menu + " > " + WithoutMarks(c->caption);
}

std::string AnswerWord(int code) {
  switch (code) {
    case box::kAnswerYes: return "Yes";
    case box::kAnswerNo: return "No";
    case box::kAnswerCancel: return "Cancel";
    default: return "OK";
  }
}

class Teller {
 public:
  Teller(const Recording& r, const std::vector<SpokenText>& speech, const NarrationOptions& o) : r_(r), o_(o) {
    for (const auto& s : speech) spoken_[s.event] = &s;
  }

  std::vector<std::string> Tell() {
    std::size_t nextAction = 0;
    int run = 0;
    for (std::size_t i = 0; i < r_.events.size(); ++i) {
      const auto& e = r_.events[i];
      const double at = r_.at[i];
      if (e.value("run", 0) != run) {
        run = e.value("run", 0);
        Emit(at, "", "--- run " + std::to_string(run) + ": Orvella starts again ---");
      }
      while (nextAction < r_.actions.size() && r_.actions[nextAction].at <= at) Action(r_.actions[nextAction++]);
      Event(e, i, at);
    }
    while (nextAction < r_.actions.size()) Action(r_.actions[nextAction++]);
    FlushTones();
    return std::move(out_);
  }

 private:
  void Emit(double at, const char* label, const std::string& what) {
    FlushTones();
    Put(at, label, what);
  }

  void Put(double at, const char* label, const std::string& what) {
    char time[32];
    std::snprintf(time, sizeof time, "%7.2f s  ", at / 1000.0);
    std::string head = time + std::string(label);
    head.append(7 - std::min<std::size_t>(text::Length(label), 6), ' ');
    out_.push_back(head + what);
    lastQuiet_.clear();
  }

  // Quieter lines: the program's files and the like. The same line again at once is
  // counted instead of repeated.
  void Quiet(double at, const std::string& what) {
    FlushTones();
    if (what == lastQuiet_ && !out_.empty()) {
      ++quietRepeats_;
      out_.back() = quietLine_ + " (" + std::to_string(quietRepeats_) + " times)";
      return;
    }
    Put(at, "  \xC2\xB7", what);
    lastQuiet_ = what;
    quietLine_ = out_.back();
    quietRepeats_ = 1;
  }

  void Action(const UserAction& a) {
    const char* label = a.kind == "screen" ? "SCREEN" : "USER";
    Emit(a.at, label, a.line);
    if (a.kind == "key" && a.line == "holds Ctrl down") {
      ctrlPressed_ = true;
      tonesHeldByAnswer_ = true;
    }
    if (a.kind == "move") tonesHeldByAnswer_ = false;
  }

  // --- the two tones ---------------------------------------------------------------------
  struct ToneChannel {
    std::vector<int> notes;
    bool touched = false;
    bool endsOff = false;
  };

  void Tone(const Json& e, double at, bool silent) {
    const int ch = e.value("channel", 0);
    const auto kind = e.value("kind", std::string());
    if (kind != "note_on" && kind != "note_off") {
      if (o_.all && kind == "program") {
        Quiet(at, std::string(ch == kHigherChannel ? "higher" : "lower") + " tone's instrument: program " +
                      std::to_string(e.value("data1", 0)));
      }
      return;
    }
    const int k = ch == kHigherChannel ? 0 : 1;
    const bool on = kind == "note_on" && e.value("data2", 1) != 0;
    // Ending a note that no longer sounds is nothing to hear.
    if (!on && !sounding_[k]) return;
    sounding_[k] = on;
    // One line for the changes of one movement; a pause of a few ticks starts another.
    if (tonesActive_ && at - tonesLast_ > kToneGapMs) FlushTones();
    if (!tonesActive_) {
      tonesActive_ = true;
      tonesAt_ = at;
    }
    tonesLast_ = at;
    tonesSilent_ = tonesSilent_ || silent;
    auto& c = tones_[k];
    c.touched = true;
    if (on) {
      const int note = e.value("data1", 0);
      if (c.notes.empty() || c.notes.back() != note || c.endsOff) {
        std::string name = NoteName(note);
        if (o_.all) name += "(" + std::to_string(e.value("data2", 0)) + ")";
        c.notes.push_back(note);
        names_[k].push_back(name);
      }
      c.endsOff = false;
    } else {
      c.endsOff = true;
    }
  }

  void FlushTones() {
    if (!tonesActive_) return;
    tonesActive_ = false;
    std::vector<std::string> parts;
    const bool bothStop = tones_[0].touched && tones_[1].touched && tones_[0].endsOff && tones_[1].endsOff &&
                          tones_[0].notes.empty() && tones_[1].notes.empty();
    if (bothStop) {
      parts.push_back("both stop");
    } else {
      const char* names[2] = {"higher", "lower"};
      for (int k = 0; k < 2; ++k) {
        const auto& c = tones_[k];
        if (!c.touched) continue;
        std::string part = names[k];
        for (const auto& n : names_[k]) part += " " + n;
        if (c.endsOff) part += c.notes.empty() ? " stops" : ", then stops";
        parts.push_back(part);
      }
    }
    std::string line;
    for (const auto& p : parts) line += (line.empty() ? "" : "; ") + p;
    if (tonesSilent_) line += " (no MIDI device: silent)";
    // The tones stop once the pointer has rested a third of a second; while the answer to
    // Ctrl is said the program waits, and the rest is counted only after it.
    const bool stops = (tones_[0].touched && tones_[0].endsOff) || (tones_[1].touched && tones_[1].endsOff);
    if (tonesHeldByAnswer_ && stops) {
      line += " (only now: the rest that stops them is counted from the end of the answer to Ctrl)";
      tonesHeldByAnswer_ = false;
    }
    tones_[0] = tones_[1] = ToneChannel{};
    names_[0].clear();
    names_[1].clear();
    tonesSilent_ = false;
    Put(tonesAt_, "TONES", line);
  }

  // --- events ----------------------------------------------------------------------------
  void Sound(const Json& e, double at, bool silent) {
    if (e.value("kind", std::string()) != "note_on") return;
    if (scrollNotesLeft_ > 0) {
      --scrollNotesLeft_;
      return;
    }
    const int note = e.value("data1", 0);
    // A scroll run is eight notes and its last one struck again: one sound to the ear.
    if (note == 209 || note == 216) scrollNotesLeft_ = 8;
    std::string name = EventSoundName(note);
    if (name.empty()) name = "note " + std::to_string(note);
    Emit(at, "SOUND", name + (silent ? " (no MIDI device: silent)" : ""));
  }

  void Speech(const Json& e, std::size_t index, double at) {
    const auto call = e.value("call", std::string());
    if (call != "Speak") {
      if (!o_.all) return;
      if (call == "Rate" || call == "Volume" || call == "Speed") {
        Quiet(at, "voice " + text::ToLower(call) + " " + std::to_string(e.value("value", 0)));
      } else if (call == "Voice") {
        Quiet(at, "voice: " + e.value("description", std::string()));
      } else {
        Quiet(at, "speech engine: " + call);
      }
      return;
    }
    auto it = spoken_.find(index);
    if (it == spoken_.end()) return;  // a blank text only silences
    const SpokenText& s = *it->second;
    // What nobody hears is detail (it is still in the transcript).
    if (s.NeverHeard() && !o_.all) return;
    const auto heard = AsHeard(s.text);
    std::string line = Quoted(heard);
    char took[96];
    if (s.NeverHeard()) {
      line += "  [not heard: cut off before it starts]";
    } else if (s.Cut()) {
      std::snprintf(took, sizeof took, "  [cut off after %.2f s of %.2f s]", (s.heardUntil - s.start) / 1000.0,
                    (s.end - s.start) / 1000.0);
      line += took;
    } else {
      std::snprintf(took, sizeof took, "  (%.2f s)", (s.end - s.start) / 1000.0);
      line += took;
    }
    // The engine's exact input, where it is spelled for the voice. Spaces the voice reads
    // as one pause are no difference worth showing.
    if (o_.all && text::Remove(heard, " ") != text::Remove(text::Remove(text::Remove(s.text, " "), "\r"), "\n")) {
      line += "  [sent " + Quoted(s.text) + "]";
    }
    // The object is named again once the answer to Ctrl is over: the pointer is still on it.
    if (!s.NeverHeard()) {
      if (afterAnswer_ && heard == beforeAnswer_) line += "  (again: the answer to Ctrl is over, the pointer still on it)";
      afterAnswer_ = false;
      if (ctrlPressed_) {
        ctrlPressed_ = false;
        afterAnswer_ = true;
        beforeAnswer_ = lastHeard_;
      }
      lastHeard_ = heard;
    }
    if (s.start > s.calledAt + 50 && !s.NeverHeard()) {
      char from[64];
      std::snprintf(from, sizeof from, "  (heard from %.2f s, after what was being said)", s.start / 1000.0);
      line += from;
    }
    Emit(at, "SAYS", line);
  }

  void Event(const Json& e, std::size_t index, double at) {
    const auto ev = e.value("ev", std::string());
    if (ev == "midi" || ev == "midi_rejected") {
      const int ch = e.value("channel", 0);
      const bool silent = ev == "midi_rejected";
      if (ch == kHigherChannel || ch == kLowerChannel) return Tone(e, at, silent);
      if (ch == kEventChannel) return Sound(e, at, silent);
      if (e.value("kind", std::string()) == "note_on") {
        Emit(at, "MIDI", "note " + std::to_string(e.value("data1", 0)) + " on channel " + std::to_string(ch));
      }
      return;
    }
    if (ev == "speech") return Speech(e, index, at);
    if (ev == "dialog") {
      std::string line;
      const auto title = e.value("title", std::string());
      if (!title.empty()) line = Quoted(title) + ": ";
      line += text::Replace(e.value("prompt", std::string()), "\r\n", " / ");
      return Emit(at, "BOX", line);
    }
    if (ev == "dialog_answer") {
      if (e.value("kind", std::string()) == "inputbox") {
        if (e.value("cancelled", false)) return Emit(at, "USER", "cancels the box");
        return Emit(at, "USER", "types " + Quoted(e.value("text", std::string())) + " and presses Enter");
      }
      return Emit(at, "USER", "answers " + AnswerWord(e.value("answer", 0)));
    }
    if (ev == "file_write" || ev == "file_append") {
      const auto path = e.value("path", std::string());
      std::string what = (ev == "file_write" ? "writes " : "adds to ") + (o_.all ? path : FileName(path));
      if (o_.all) what += " (" + std::to_string(e.value("content", std::string()).size()) + " bytes)";
      return Quiet(at, what);
    }
    if (ev == "file_write_failed") return Quiet(at, "cannot write " + FileName(e.value("path", std::string())));
    if (ev == "registry") {
      std::string what = "registry: " + text::Replace(e.value("op", std::string()), "_", " ");
      const auto key = e.value("key", std::string());
      what += " " + (o_.all ? key : FileName(key));
      if (e.contains("name")) what += " " + Quoted(e.value("name", std::string()));
      if (o_.all && e.contains("text")) what += " = " + e.value("text", std::string());
      return Quiet(at, what);
    }
    if (ev == "clipboard") {
      if (e.value("op", std::string()) != "set") return o_.all ? Quiet(at, "clipboard emptied") : void();
      std::string what = "puts text on the clipboard";
      if (o_.all) what += ": " + Quoted(text::Replace(e.value("text", std::string()), "\r\n", " / "));
      return Quiet(at, what);
    }
    if (ev == "shell") {
      return Emit(at, "OPENS", e.value("file", std::string()) + " (the system's " + e.value("op", std::string()) + ")");
    }
    if (ev == "command") return Emit(at, "USER", "chooses " + CommandWords(e.value("control", std::string())));
    if (ev == "hook") {
      // Where the timeline is known its clicks are told already; the hook's view is detail.
      if (!r_.actions.empty() && !o_.all) return;
      const auto b = HookButtonEvent(e.value("message", 0u));
      const char* what = nullptr;
      if (b && b->button == MouseButton::Left && b->action == ButtonAction::Down) what = "presses the left button";
      if (b && b->button == MouseButton::Right && b->action == ButtonAction::Down) what = "presses the right button";
      if (b && b->button == MouseButton::Left && b->action == ButtonAction::Double) what = "double-clicks";
      if (!what) return;
      if (r_.actions.empty()) return Emit(at, "USER", what);
      return Quiet(at, std::string("the click hook sees: ") + what);
    }
    if (ev == "ready") return Emit(at, "", "start-up is over: Orvella follows the pointer now");
    if (ev == "process_end") {
      const auto reason = e.value("reason", std::string());
      return Emit(at, "", reason == "EndProcess" ? "Orvella has ended" : "Orvella ends (" + reason + ")");
    }
    if (ev == "window_closed") return Emit(at, "", "the control panel's window is closed");
    if (ev == "run_end") return Emit(at, "", "the run ends here; Orvella is still running");
    if (ev == "error") return Emit(at, "ERROR", e.value("what", std::string()));
    if (!o_.all || ev == "tick") return;
    if (ev == "midi_device") return Quiet(at, "MIDI device: " + e.value("call", std::string()));
    if (ev == "click_hook") return Quiet(at, std::string("click hook ") + (e.value("on", false) ? "on" : "off"));
    if (ev == "window") return Quiet(at, "control panel: " + e.value("op", std::string()));
    Json rest = e;
    rest.erase("t");
    rest.erase("run");
    Quiet(at, rest.dump());
  }

  const Recording& r_;
  const NarrationOptions& o_;
  std::map<std::size_t, const SpokenText*> spoken_;
  std::vector<std::string> out_;
  std::string lastQuiet_;
  std::string quietLine_;
  int quietRepeats_ = 0;
  int scrollNotesLeft_ = 0;
  bool tonesActive_ = false;
  bool tonesSilent_ = false;
  double tonesAt_ = 0;
  double tonesLast_ = 0;
  bool sounding_[2] = {false, false};
  // Ctrl's answer: the text said before it, and whether the object is named again after it.
  bool ctrlPressed_ = false;
  bool afterAnswer_ = false;
  bool tonesHeldByAnswer_ = false;
  std::string lastHeard_;
  std::string beforeAnswer_;
  ToneChannel tones_[2];
  std::vector<std::string> names_[2];
};

}  // namespace

std::string EventSoundName(int note) {
  switch (note) {
    case 231: return "NewWindow";
    case 200: return "OffVisibleArea";
    case 204: return "ListBoxHit";
    case 223: return "OffIcon";
    case 226: return "NewIcon";
    case 209: return "ScrollUp";
    case 216: return "ScrollDown";
    default: return "";
  }
}

std::string NoteName(int note) {
  static const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  if (note < 0) return std::to_string(note);
  return kNames[note % 12] + std::to_string(note / 12 - 1);
}

std::string AsHeard(const std::string& engineText) {
  // The program's own respellings, and the screen-text rewrites that sound like a word.
  static const std::vector<std::pair<std::regex, std::string>> kRespellings = [] {
    const std::pair<const char*, const char*> words[] = {
        {"S eigh P I", "S A P I"}, {"dthoghh", "the"},   {"eigh", "a"},
        {"thihs", "this"},         {"eemail", "email"}, {"Capitl", "Capital"},
        {"Pleez", "Please"},       {"pleez", "please"}, {"navigeighshnl", "navigational"},
        {"Tasck-Bar", "Task-Bar"}, {"Siss-Tray", "Sys-Tray"}, {"Ree-Bar", "Re-Bar"},
        {"fourty", "forty"}};
    std::vector<std::pair<std::regex, std::string>> v;
    for (const auto& [from, to] : words) v.emplace_back(std::regex(std::string("\\b") + from + "\\b"), to);
    return v;
  }();
  std::string t = engineText;
  for (const auto& [from, to] : kRespellings) t = std::regex_replace(t, from, to);
  // A voice reads any run of blanks as one pause and says nothing for the outer ones.
  std::string out;
  bool blank = false;
  for (char c : t) {
    const bool b = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (b) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::vector<std::string> NarrationLegend(const Recording& r, const NarrationOptions& o) {
  std::vector<std::string> l;
  l.push_back("Orvella " + std::string(r.simulated ? "on the simulated desktop" : "in a recorded run") +
              (r.title.empty() ? "" : ": " + r.title));
  l.push_back(r.simulated ? "  time    seconds since Orvella started" : "  time    seconds from the first logged call");
  if (!r.actions.empty()) {
    std::string screen = r.screenWidth > 0 ? std::to_string(r.screenWidth) + " x " + std::to_string(r.screenHeight) + " " : "";
    l.push_back("  USER    what the user does: the pointer goes to x, y (pixels from the top left corner of the");
    l.push_back("          " + screen + "screen) and what lies there; keys, clicks, commands");
    l.push_back("  SCREEN  what changes on the screen");
  }
  l.push_back("  SAYS    what the listener hears, and for how long; [cut off] when the next speech interrupts");
  l.push_back(o.all ? "          it; [sent \"...\"] is the engine's exact input where it is spelled for the voice"
                    : "          it (--all adds what is cut off before it starts, and the engine's exact input)");
  l.push_back("  TONES   the pointer's two tones, as notes (C4 is middle C): the higher one rises from the");
  l.push_back("          screen's left edge to its right edge, the lower one from the bottom to the top");
  l.push_back("  SOUND   a short sound: NewWindow another window; NewIcon, OffIcon onto or off a desktop icon;");
  l.push_back("          ListBoxHit another list entry; OffVisibleArea below the entries; ScrollDown, ScrollUp");
  l.push_back("          the list has scrolled");
  l.push_back("  \xC2\xB7       quieter: the program's own files; --all shows every event");
  l.push_back("");
  return l;
}

std::vector<std::string> Narrate(const Recording& r, const std::vector<SpokenText>& speech,
                                 const NarrationOptions& options) {
  return Teller(r, speech, options).Tell();
}

}  // namespace orv::sim
