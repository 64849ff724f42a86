// MIDI, speech engines, registry, shell, clipboard, toolkit and files of the simulated
// desktop.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/sim/sim_parts.h"
#include "platform/windows/midi_message.h"
#include "platform/windows/win_constants.h"
#include "text/text.h"

namespace orv::sim {

namespace {
std::string Hex(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out.push_back(' ');
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

std::optional<std::int32_t> RoundedInRange(double v, std::int32_t lo, std::int32_t hi) {
  auto r = text::RoundToInt32(v);
  if (!r || *r < lo || *r > hi) return std::nullopt;
  return r;
}
}  // namespace

// --- MIDI ------------------------------------------------------------------------------------

std::uint32_t SimMedia::MidiOutputCount() { return d_.midiDevices; }

// Opened as the Windows program opens it: the MIDI mapper.
MidiOpenResult SimMedia::OpenMidiOutput() {
  const std::int32_t deviceId = win::MIDI_MAPPER;
  MidiOpenResult r;
  if (d_.midiOpenResult != 0) {
    r.result = d_.midiOpenResult;
  } else {
    r.handle = d_.nextMidiHandle++;
    d_.openMidiHandles.insert(r.handle);
  }
  Json e{{"ev", "midi_device"}, {"call", "open"}, {"device", deviceId}, {"result", r.result}};
  if (r.result == 0) e["handle"] = r.handle;
  d_.Record(e);
  return r;
}

// Recorded as the Windows device receives it: the three values packed into one short
// message, unmasked, then read back byte by byte.
std::uint32_t SimMedia::SendMidi(std::uint64_t handle, std::uint8_t statusByte, std::int64_t data1Value,
                                 std::int64_t data2Value) {
  const std::uint32_t message = windows::PackShortMessage(statusByte, data1Value, data2Value);
  const std::uint32_t status = message & 0xFF;
  const std::uint32_t data1 = (message >> 8) & 0xFF;
  const std::uint32_t data2 = (message >> 16) & 0xFF;
  const char* kind = (status & 0xF0) == 0xC0 ? "program" : (status & 0xF0) == 0x90 ? "note_on"
                     : (status & 0xF0) == 0x80 ? "note_off" : "other";
  const bool open = d_.openMidiHandles.count(handle) != 0;
  Json e{{"ev", open ? "midi" : "midi_rejected"}, {"kind", kind}, {"channel", status & 0x0F},
         {"data1", data1}};
  if ((status & 0xF0) != 0xC0) e["data2"] = data2;
  e["raw"] = message;
  d_.Record(e);
  return open ? 0 : 5;  // MMSYSERR_INVALHANDLE
}

std::uint32_t SimMedia::CloseMidiOutput(std::uint64_t handle) {
  const bool open = d_.openMidiHandles.erase(handle) != 0;
  d_.Record({{"ev", "midi_device"}, {"call", "close"}, {"result", open ? 0 : 5}});
  return open ? 0 : 5;
}

// The Windows program's call: PlaySound of sound "1" from module 1, asynchronous, with no
// default sound, looping; the program has no such sound, so the call fails and only stops.
std::string SimMedia::MidiOutputProblem() { return d_.midiProblem; }

void SimMedia::StopProgramSounds() {
  d_.Record({{"ev", "playsound"}, {"sound", "1"}, {"module", 1}, {"flags", 11}});
}

// --- speech engines --------------------------------------------------------------------------

namespace {
class SimSapi5 final : public Sapi5Voice {
 public:
  explicit SimSapi5(SimDesktop& d) : d_(d) {}
  bool Fails(const char* member) const { return d_.sapi5.failing.count(member) != 0; }

  std::optional<std::int32_t> GetRate() override {
    if (Fails("Rate")) return std::nullopt;
    return rate_;
  }
  bool SetRate(double rate) override {
    auto r = RoundedInRange(rate, -10, 10);
    if (Fails("Rate") || !r) return false;
    rate_ = *r;
    Record("Rate", {{"value", rate_}});
    return true;
  }
  bool SetVolume(double volume) override {
    auto v = RoundedInRange(volume, 0, 100);
    if (Fails("Volume") || !v) return false;
    volume_ = *v;
    Record("Volume", {{"value", volume_}});
    return true;
  }
  bool Speak(const std::string& text, std::optional<std::int32_t> flags) override {
    if (Fails("Speak")) return false;
    const std::int32_t f = flags.value_or(0);
    if (f & 2) speakingUntil_ = d_.now();  // purge
    const Micros start = std::max(d_.now(), speakingUntil_);
    const auto chars = static_cast<double>(text::Length(text));
    speakingUntil_ = start + static_cast<Micros>(std::llround(chars * SimDesktop::Sapi5MsPerChar(rate_) * 1000.0));
    Json extra{{"text", text}};
    if (flags) extra["flags"] = *flags;
    extra["rate"] = rate_;
    extra["volume"] = volume_;
    extra["voice"] = VoiceName();
    Record("Speak", extra);
    if ((f & 1) == 0 && speakingUntil_ > d_.now()) {
      // A synchronous call returns when the text has been said; the thread is blocked.
      d_.Advance(speakingUntil_ - d_.now());
    }
    return true;
  }
  std::optional<std::int32_t> VoiceCount() override {
    if (Fails("GetVoices")) return std::nullopt;
    return static_cast<std::int32_t>(d_.sapi5Voices.size());
  }
  std::optional<std::string> VoiceDescription(std::int32_t index) override {
    if (Fails("GetVoices") || index < 0 || index >= static_cast<std::int32_t>(d_.sapi5Voices.size()))
      return std::nullopt;
    return d_.sapi5Voices[static_cast<std::size_t>(index)].description;
  }
  bool SetVoice(std::int32_t index) override {
    if (Fails("Voice") || Fails("GetVoices") || index < 0 ||
        index >= static_cast<std::int32_t>(d_.sapi5Voices.size()))
      return false;
    voice_ = index;
    Record("Voice", {{"index", index}, {"description", VoiceName()}});
    return true;
  }

 private:
  std::string VoiceName() const {
    if (voice_ < 0 || voice_ >= static_cast<std::int32_t>(d_.sapi5Voices.size())) return "";
    return d_.sapi5Voices[static_cast<std::size_t>(voice_)].description;
  }
  void Record(const char* call, const Json& extra) {
    Json e{{"ev", "speech"}, {"engine", "sapi5"}, {"call", call}};
    for (auto& [k, v] : extra.items()) e[k] = v;
    d_.Record(e);
  }
  SimDesktop& d_;
  std::int32_t rate_ = 0;
  std::int32_t volume_ = 100;
  std::int32_t voice_ = 0;
  Micros speakingUntil_ = 0;
};

class SimSapi4 final : public Sapi4Control {
 public:
  explicit SimSapi4(SimDesktop& d) : d_(d), speed_(d.sapi4InitialSpeed) {}
  bool Fails(const char* member) const { return d_.sapi4.failing.count(member) != 0; }

  std::optional<std::int32_t> GetSpeed() override {
    if (Fails("Speed")) return std::nullopt;
    return speed_;
  }
  bool SetSpeed(double speed) override {
    auto s = RoundedInRange(speed, 1, 1000);
    if (Fails("Speed") || !s) return false;
    speed_ = *s;
    Record("Speed", {{"value", speed_}});
    return true;
  }
  bool Speak(const std::string& text) override {
    if (Fails("Speak")) return false;
    text_ = text::ToCodePoints(text);
    start_ = d_.now();
    msPerChar_ = SimDesktop::Sapi4MsPerChar(speed_);
    speaking_ = !text_.empty();
    Record("Speak", {{"text", text}, {"speed", speed_}, {"mode", mode_}});
    return true;
  }
  bool AudioReset() override {
    if (Fails("AudioReset")) return false;
    speaking_ = false;
    Record("AudioReset", Json::object());
    return true;
  }
  std::optional<std::int32_t> LastWordPosition() override {
    if (Fails("LastWordPosition")) return std::nullopt;
    if (!speaking_) return 0;
    const double elapsedMs = static_cast<double>(d_.now() - start_) / 1000.0;
    auto ch = static_cast<std::size_t>(elapsedMs / msPerChar_);
    if (d_.sapi4PositionMode == "stall") ch = 0;
    if (ch >= text_.size()) {
      if (d_.sapi4PositionMode == "end") return static_cast<std::int32_t>(text_.size());
      speaking_ = false;
      return 0;
    }
    // 1-based position of the start of the word being spoken.
    std::size_t w = ch;
    while (w > 0 && text_[w - 1] != U' ') --w;
    return static_cast<std::int32_t>(w + 1);
  }
  std::optional<std::int32_t> Find(const std::string& description) override {
    if (Fails("Find")) return std::nullopt;
    std::optional<std::int32_t> found;
    for (const auto& m : d_.sapi4Modes) {
      if (Matches(m.description, description)) {
        found = m.id;
        break;
      }
    }
    Json e{{"description", description}};
    e["result"] = found ? Json(*found) : Json(nullptr);
    Record("Find", e);
    return found;
  }
  bool Select(std::int32_t mode) override {
    if (Fails("Select")) return false;
    for (const auto& m : d_.sapi4Modes) {
      if (m.id == mode) {
        mode_ = mode;
        if (m.speed) speed_ = *m.speed;
        Record("Select", {{"mode", mode}, {"description", m.description}});
        return true;
      }
    }
    return false;
  }
  bool SetVolumeLeft(std::int32_t volume) override {
    if (Fails("VolumeLeft")) return false;
    Record("VolumeLeft", {{"value", volume}});
    return true;
  }
  bool SetVolumeRight(std::int32_t volume) override {
    if (Fails("VolumeRight")) return false;
    Record("VolumeRight", {{"value", volume}});
    return true;
  }

 private:
  // Every "key=value" pair of the request occurs in the mode's description.
  static bool Matches(const std::string& mode, const std::string& request) {
    const auto lm = ";" + text::ToLower(mode) + ";";
    std::stringstream ss(text::ToLower(request));
    std::string pair;
    while (std::getline(ss, pair, ';')) {
      if (!pair.empty() && lm.find(";" + pair + ";") == std::string::npos) return false;
    }
    return true;
  }
  void Record(const char* call, const Json& extra) {
    Json e{{"ev", "speech"}, {"engine", "sapi4"}, {"call", call}};
    for (auto& [k, v] : extra.items()) e[k] = v;
    d_.Record(e);
  }
  SimDesktop& d_;
  std::int32_t speed_;
  std::int32_t mode_ = 0;
  std::u32string text_;
  Micros start_ = 0;
  double msPerChar_ = 50;
  bool speaking_ = false;
};
}  // namespace

std::unique_ptr<Sapi5Voice> SimEngines::CreateSapi5Voice() {
  if (!d_.sapi5.present || d_.sapi5.createFails) return nullptr;
  return std::make_unique<SimSapi5>(d_);
}

std::unique_ptr<Sapi4Control> SimEngines::CreateSapi4Control() {
  if (!d_.sapi4.present || d_.sapi4.createFails) return nullptr;
  return std::make_unique<SimSapi4>(d_);
}

// --- registry --------------------------------------------------------------------------------

namespace {
const char* RootName(RegKey root) {
  switch (root) {
    case win::HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case win::HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case win::HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case win::HKEY_USERS: return "HKEY_USERS";
    case win::HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
    case win::HKEY_DYN_DATA: return "HKEY_DYN_DATA";
    default: return nullptr;
  }
}

std::vector<std::string> SplitKeyPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}
constexpr std::int32_t kInvalidHandle = 6;
constexpr std::int32_t kKeyDeleted = 1018;
}  // namespace

SimRegKey* SimRegistry::Resolve(RegKey key, std::string* path) {
  if (const char* root = RootName(key)) {
    auto& slot = d_.persistent.registryRoots[key];
    if (!slot) {
      slot = std::make_unique<SimRegKey>();
      slot->name = root;
    }
    if (path) *path = root;
    return slot.get();
  }
  auto it = open_.find(key);
  if (it == open_.end()) return nullptr;
  if (path) *path = it->second.path;
  return it->second.key;
}

bool SimRegistry::Allowed(const std::string& path, std::uint32_t access) const {
  const std::string rootName = path.substr(0, path.find('\\'));
  if (d_.registryDeniedRoots.count(rootName)) return false;
  return !d_.registryReadOnlyRoots.count(rootName) || (access & win::KEY_WRITE_RIGHTS) == 0;
}

std::int32_t SimRegistry::RegCreateKeyEx(RegKey root, const std::string& subKey, std::uint32_t access,
                                         RegKey* result) {
  std::string path;
  SimRegKey* k = Resolve(root, &path);
  if (!k) return kInvalidHandle;
  if (!Allowed(path, access)) return win::ERROR_ACCESS_DENIED;
  for (const auto& part : SplitKeyPath(subKey)) {
    auto& slot = k->subKeys[text::ToLower(part)];
    path += "\\";
    if (!slot) {
      // Creating a key changes its parent.
      if (!Allowed(path, win::KEY_WRITE_RIGHTS)) {
        k->subKeys.erase(text::ToLower(part));
        return win::ERROR_ACCESS_DENIED;
      }
      slot = std::make_unique<SimRegKey>();
      slot->name = part;
      d_.Record({{"ev", "registry"}, {"op", "create_key"}, {"key", path + part}});
    }
    path += slot->name;
    k = slot.get();
  }
  const RegKey h = next_++;
  open_[h] = Open{k, path, access};
  if (result) *result = h;
  return win::ERROR_SUCCESS;
}

std::int32_t SimRegistry::RegOpenKeyEx(RegKey root, const std::string& subKey, std::uint32_t access,
                                       RegKey* result) {
  std::string path;
  SimRegKey* k = Resolve(root, &path);
  if (!k) return kInvalidHandle;
  if (!Allowed(path, access)) return win::ERROR_ACCESS_DENIED;
  for (const auto& part : SplitKeyPath(subKey)) {
    auto it = k->subKeys.find(text::ToLower(part));
    if (it == k->subKeys.end()) return win::ERROR_FILE_NOT_FOUND;
    path += "\\" + it->second->name;
    k = it->second.get();
  }
  const RegKey h = next_++;
  open_[h] = Open{k, path, access};
  if (result) *result = h;
  return win::ERROR_SUCCESS;
}

std::uint32_t SimRegistry::Access(RegKey key) const {
  if (RootName(key)) return win::KEY_ALL_ACCESS;
  auto it = open_.find(key);
  return it == open_.end() ? 0 : it->second.access;
}

std::int32_t SimRegistry::RegSetValueEx(RegKey key, const std::string& valueName, std::uint32_t type,
                                        std::span<const std::uint8_t> data) {
  std::string path;
  SimRegKey* k = Resolve(key, &path);
  if (!k) return kInvalidHandle;
  if (RootName(key) || (Access(key) & win::KEY_SET_VALUE) == 0) return win::ERROR_ACCESS_DENIED;
  const auto lname = text::ToLower(valueName);
  k->values[lname] = SimRegValue{type, std::vector<std::uint8_t>(data.begin(), data.end())};
  k->valueNames[lname] = valueName;
  Json e{{"ev", "registry"}, {"op", "set_value"}, {"key", path}, {"name", valueName}, {"type", type},
         {"data", Hex(data)}};
  if (type == win::REG_SZ && data.size() % 2 == 0) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    if (!units.empty() && units.back() == 0) units.pop_back();
    e["text"] = text::FromUtf16(units);
  }
  d_.Record(e);
  return win::ERROR_SUCCESS;
}

std::int32_t SimRegistry::RegDeleteValue(RegKey key, const std::string& valueName) {
  std::string path;
  SimRegKey* k = Resolve(key, &path);
  if (!k) return kInvalidHandle;
  if ((Access(key) & win::KEY_SET_VALUE) == 0) return win::ERROR_ACCESS_DENIED;
  const auto lname = text::ToLower(valueName);
  if (!k->values.erase(lname)) return win::ERROR_FILE_NOT_FOUND;
  k->valueNames.erase(lname);
  d_.Record({{"ev", "registry"}, {"op", "delete_value"}, {"key", path}, {"name", valueName}});
  return win::ERROR_SUCCESS;
}

std::int32_t SimRegistry::RegQueryValueEx(RegKey key, const std::string& valueName, std::uint32_t* type) {
  SimRegKey* k = Resolve(key);
  if (!k) return kInvalidHandle;
  if ((Access(key) & win::KEY_QUERY_VALUE) == 0) return win::ERROR_ACCESS_DENIED;
  auto it = k->values.find(text::ToLower(valueName));
  if (it == k->values.end()) return win::ERROR_FILE_NOT_FOUND;
  if (type) *type = it->second.type;
  return win::ERROR_SUCCESS;
}

std::int32_t SimRegistry::RegQueryInfoKey(RegKey key, std::uint32_t* subKeys, std::uint32_t* maxSubKeyLength,
                                          std::uint32_t* maxClassLength) {
  SimRegKey* k = Resolve(key);
  if (!k) return kInvalidHandle;
  std::uint32_t longest = 0;
  for (const auto& [n, sk] : k->subKeys) longest = std::max<std::uint32_t>(longest, static_cast<std::uint32_t>(text::Length(sk->name)));
  if (subKeys) *subKeys = static_cast<std::uint32_t>(k->subKeys.size());
  if (maxSubKeyLength) *maxSubKeyLength = longest;
  if (maxClassLength) *maxClassLength = 0;
  return win::ERROR_SUCCESS;
}

std::int32_t SimRegistry::RegEnumKeyEx(RegKey key, std::uint32_t index, std::uint32_t nameChars, std::uint32_t,
                                       std::string* name) {
  SimRegKey* k = Resolve(key);
  if (!k) return kInvalidHandle;
  if (index >= k->subKeys.size()) return win::ERROR_NO_MORE_ITEMS;
  auto it = k->subKeys.begin();
  std::advance(it, index);
  if (text::Length(it->second->name) + 1 > nameChars) return win::ERROR_MORE_DATA;
  if (name) *name = it->second->name;
  return win::ERROR_SUCCESS;
}

std::int32_t SimRegistry::RegDeleteKey(RegKey key, const std::string& subKey) {
  std::string path;
  SimRegKey* k = Resolve(key, &path);
  if (!k) return kInvalidHandle;
  if (!Allowed(path, win::KEY_WRITE_RIGHTS)) return win::ERROR_ACCESS_DENIED;
  // Find the parent of the key to delete.
  SimRegKey* parent = nullptr;
  std::string lastName;
  if (subKey.empty()) {
    if (RootName(key)) return win::ERROR_ACCESS_DENIED;
    // The open key itself: find it below its root.
    std::function<SimRegKey*(SimRegKey*)> findParent = [&](SimRegKey* node) -> SimRegKey* {
      for (auto& [n, c] : node->subKeys) {
        if (c.get() == k) {
          lastName = n;
          return node;
        }
        if (auto* p = findParent(c.get())) return p;
      }
      return nullptr;
    };
    for (auto& [r, root] : d_.persistent.registryRoots) {
      if (root && (parent = findParent(root.get()))) break;
    }
    if (!parent) return kKeyDeleted;
  } else {
    auto parts = SplitKeyPath(subKey);
    SimRegKey* node = k;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      auto it = node->subKeys.find(text::ToLower(parts[i]));
      if (it == node->subKeys.end()) return win::ERROR_FILE_NOT_FOUND;
      node = it->second.get();
    }
    parent = node;
    lastName = text::ToLower(parts.back());
    path += "\\" + subKey;
  }
  auto it = parent->subKeys.find(lastName);
  if (it == parent->subKeys.end()) return win::ERROR_FILE_NOT_FOUND;
  if (!it->second->subKeys.empty()) return win::ERROR_ACCESS_DENIED;
  SimRegKey* doomed = it->second.get();
  for (auto o = open_.begin(); o != open_.end();) {
    if (o->second.key == doomed && o->first != key) {
      o = open_.erase(o);
    } else {
      ++o;
    }
  }
  parent->subKeys.erase(it);
  if (subKey.empty()) open_[key].key = nullptr;
  d_.Record({{"ev", "registry"}, {"op", "delete_key"}, {"key", path}});
  return win::ERROR_SUCCESS;
}

std::int32_t SimRegistry::RegCloseKey(RegKey key) {
  if (RootName(key)) return win::ERROR_SUCCESS;
  return open_.erase(key) ? win::ERROR_SUCCESS : kInvalidHandle;
}

// --- shell and clipboard ---------------------------------------------------------------------

// Opened as the Windows program opens it: ShellExecute "open" over the control panel, shown
// normally.
bool SimShell::OpenLink(const std::string& file) {
  // A bare name that names no program is not found; links and existing files open.
  const bool known = file.rfind("mailto:", 0) == 0 || file.rfind("http", 0) == 0 || d_.RealPath(file).has_value();
  const std::int64_t result = (file == "start" || !known) ? 2 : 42;
  d_.Record({{"ev", "shell"}, {"parent", d_.panel}, {"op", "open"}, {"file", file}, {"params", ""},
             {"dir", ""}, {"show", 1}, {"result", result}});
  return result > 32;
}

// The clipboard is opened for the control panel, emptied and given the text as the system
// documents it: opened for no window, the emptying leaves it without an owner and the text
// is refused; held open by another program, it cannot be opened at all.
bool SimShell::ClipboardClear() {
  const Hwnd owner = d_.panel;
  const bool ok = !d_.clipboardBusy;
  if (ok) d_.clipboard.clear();
  d_.Record({{"ev", "clipboard"}, {"op", "clear"}, {"owner", owner}, {"ok", ok}});
  return ok;
}

bool SimShell::ClipboardSetText(const std::string& text) {
  const Hwnd owner = d_.panel;
  const bool opened = !d_.clipboardBusy;
  if (opened) d_.clipboard.clear();
  const bool ok = opened && owner != 0 && d_.Window(owner) != nullptr;
  if (ok) d_.clipboard = text;
  d_.Record({{"ev", "clipboard"}, {"op", "set"}, {"text", text}, {"owner", owner}, {"ok", ok}});
  return ok;
}

// --- toolkit -------------------------------------------------------------------------------

void SimToolkit::SetEventSink(AppEvents* sink) { d_.sink = sink; }

void SimToolkit::SetTimerInterval(int milliseconds) {
  d_.timerIntervalMs = milliseconds;
  d_.WakeTimer();
  if (d_.timerEnabled) d_.timerDue = d_.now() + static_cast<Micros>(milliseconds) * 1000;
}

void SimToolkit::SetTimerEnabled(bool enabled) {
  if (enabled && !d_.timerEnabled) d_.timerDue = d_.now() + static_cast<Micros>(d_.timerIntervalMs) * 1000;
  if (!enabled) d_.WakeTimer();
  d_.timerEnabled = enabled;
}

bool SimToolkit::TimerEnabled() { return d_.timerEnabled; }

void SimToolkit::PauseTimerUntilInput() {
  // The wake-ups come from the hooks, which are installed with the click hook.
  if (!d_.timerCanSleep || !d_.timerEnabled || d_.timerIntervalMs <= 0 || !d_.clickHookOn || d_.timerPaused) return;
  d_.timerPaused = true;
  d_.timerPausedAt = d_.now();
}

void SimToolkit::PumpMessages() {
  d_.Advance(d_.pumpCost);
  d_.DeliverDue();
}

void SimToolkit::WaitForMessages(int milliseconds) {
  d_.RunUntil(d_.now() + static_cast<Micros>(std::max(milliseconds, 0)) * 1000);
}

namespace {
SimDialogAnswer TakeAnswer(SimDesktop& d, const std::string& kind, const std::string& prompt) {
  if (d.dialogAnswers.empty()) {
    d.Record({{"ev", "error"}, {"what", "no answer scripted for this " + kind}});
    throw ProcessEnded{"unanswered dialog"};
  }
  SimDialogAnswer a = d.dialogAnswers.front();
  d.dialogAnswers.pop_front();
  if (a.kind != kind) {
    d.Record({{"ev", "error"}, {"what", "scripted answer is for a " + a.kind + " but a " + kind + " opened"}});
    throw ProcessEnded{"unanswered dialog"};
  }
  if (!a.expect.empty() && prompt.find(a.expect) == std::string::npos) {
    d.Record({{"ev", "error"}, {"what", "dialog does not contain the expected text"}, {"expect", a.expect}});
    throw ProcessEnded{"unexpected dialog"};
  }
  return a;
}
}  // namespace

std::int32_t SimToolkit::MessageBox(const std::string& prompt, std::int32_t buttons, const std::string& title) {
  d_.Record({{"ev", "dialog"}, {"kind", "msgbox"}, {"prompt", prompt}, {"buttons", buttons}, {"title", title}});
  SimDialogAnswer a = TakeAnswer(d_, "msgbox", prompt);
  d_.ModalWait(d_.now() + a.after);
  d_.Record({{"ev", "dialog_answer"}, {"kind", "msgbox"}, {"answer", a.code}});
  return a.code;
}

std::string SimToolkit::InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) {
  d_.Record({{"ev", "dialog"}, {"kind", "inputbox"}, {"prompt", prompt}, {"title", title}, {"default", defaultText}});
  SimDialogAnswer a = TakeAnswer(d_, "inputbox", prompt);
  d_.ModalWait(d_.now() + a.after);
  const std::string answer = a.cancel ? std::string() : a.text;
  Json e{{"ev", "dialog_answer"}, {"kind", "inputbox"}, {"text", answer}};
  if (a.cancel) e["cancelled"] = true;
  d_.Record(e);
  return answer;
}

// The panel's window stands on the desktop from the start (minimised, as the program leaves
// it); the description gives it its title and is kept for the tests to look at.
bool SimToolkit::MakePanel(const PanelDescription& panel) {
  d_.panelDescription = panel;
  if (SimWindow* w = d_.Window(d_.panel)) w->text = panel.caption;
  return true;
}

void SimToolkit::MinimizePanel() {
  d_.panelMinimized = true;
  d_.Record({{"ev", "window"}, {"op", "minimize"}});
}

void SimToolkit::SetMenuChecked(const std::string& control, bool checked) {
  d_.Record({{"ev", "menu_check"}, {"control", control}, {"checked", checked}});
}

Hwnd SimToolkit::PanelWindow() { return d_.panel; }

// The only copy claims its place unseen; a second one is told that the place is taken.
bool SimToolkit::ClaimOnlyInstance() {
  if (d_.anotherInstanceRunning) d_.Record({{"ev", "instance"}, {"claimed", false}});
  return !d_.anotherInstanceRunning;
}

void SimToolkit::EnableClickHook() {
  d_.clickHookOn = true;
  d_.Record({{"ev", "click_hook"}, {"on", true}});
}

// Measured as the Windows program measures it: the screen's size in twips divided by the
// twips per pixel, so that a fractional number of twips per pixel gives the same pixels.
std::optional<Size> SimToolkit::ScreenSizePixels() {
  if (d_.screenQueryFails) return std::nullopt;
  const double perPixel = d_.twipsPerPixel;
  const Size twips{d_.screenWidth * perPixel, d_.screenHeight * perPixel};
  return Size{perPixel != 0 ? twips.width / perPixel : 0, perPixel != 0 ? twips.height / perPixel : 0};
}

double SimToolkit::SecondsSinceMidnight() {
  d_.clockReadCarry += d_.clockReadCost;
  const auto whole = static_cast<Micros>(d_.clockReadCarry);
  d_.clockReadCarry -= static_cast<double>(whole);
  d_.Advance(whole);
  return std::fmod(d_.startTimeOfDay + static_cast<double>(d_.now()) / 1e6, 86400.0);
}

void SimToolkit::EndProcess() { throw ProcessEnded{"EndProcess"}; }

// --- files ---------------------------------------------------------------------------------

std::string SimFiles::PathOf(Place place, const std::string& name) const {
  return place == Place::ProgramFolder ? d_.folders.programFolder + "\\" + name : name;
}

std::string SimFiles::PathText(Place place, const std::string& name) { return PathOf(place, name); }

bool SimFiles::FileExists(Place place, const std::string& name) {
  const std::string path = PathOf(place, name);
  auto real = d_.RealPath(path);
  std::error_code ec;
  return real && std::filesystem::is_regular_file(*real, ec);
}

std::optional<std::string> SimFiles::ReadFile(Place place, const std::string& fileName) {
  const std::string path = PathOf(place, fileName);
  auto real = d_.RealPath(path);
  if (!real) return std::nullopt;
  std::ifstream in(*real, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return text::FromCp1252(ss.str());
}

bool SimFiles::WriteFile(Place place, const std::string& fileName, const std::string& content) {
  const std::string path = PathOf(place, fileName);
  auto real = d_.RealPath(path);
  if (!real || d_.IsReadOnly(path)) return false;
  // The new content goes to a file beside the old one, which it then replaces in one step,
  // so the file holds its old or its new complete content at every moment.
  const auto temp = real->string() + ".new";
  const auto slash = path.find_last_of('\\');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string lowerName = text::ToLower(name);
  const bool diskFull = d_.failingWrites.count(lowerName) != 0;
  const int nth = ++writesOf_[lowerName];
  const bool killed = d_.killDuringWrite && d_.killDuringWrite->file == lowerName && d_.killDuringWrite->nth == nth;
  std::error_code ec;
  bool written = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) {
      const std::string bytes = text::ToCp1252(content);
      out << ((diskFull || killed) ? bytes.substr(0, bytes.size() / 2) : bytes);
      written = static_cast<bool>(out.flush()) && !diskFull;
    }
  }
  if (killed) {
    // Half of the new content is on the disk beside the file; nothing more happens.
    d_.killDuringWrite.reset();
    throw ProcessEnded{"killed"};
  }
  if (written) {
    std::filesystem::rename(temp, *real, ec);
    written = !ec;
  }
  if (!written) {
    std::filesystem::remove(temp, ec);
    d_.Record({{"ev", "file_write_failed"}, {"path", path}});
    return false;
  }
  d_.Record({{"ev", "file_write"}, {"path", path}, {"content", content}, {"atomic", true}});
  return true;
}

bool SimFiles::OverwriteFile(Place place, const std::string& fileName, const std::string& content) {
  const std::string path = PathOf(place, fileName);
  auto real = d_.RealPath(path);
  if (!real || d_.IsReadOnly(path)) return false;
  // Written straight into the file: on a full disk only its first part arrives.
  const auto slash = path.find_last_of('\\');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const bool diskFull = d_.failingWrites.count(text::ToLower(name)) != 0;
  bool written = false;
  {
    std::ofstream out(*real, std::ios::binary | std::ios::trunc);
    if (out) {
      const std::string bytes = text::ToCp1252(content);
      out << (diskFull ? bytes.substr(0, bytes.size() / 2) : bytes);
      written = static_cast<bool>(out) && !diskFull;
    }
  }
  if (!written) {
    d_.Record({{"ev", "file_write_failed"}, {"path", path}});
    return false;
  }
  d_.Record({{"ev", "file_write"}, {"path", path}, {"content", content}, {"atomic", false}});
  return true;
}

bool SimFiles::RemoveUnfinishedWrite(Place place, const std::string& fileName) {
  const std::string path = PathOf(place, fileName);
  auto real = d_.RealPath(path);
  if (!real) return false;
  std::error_code ec;
  if (!std::filesystem::remove(real->string() + ".new", ec)) return false;
  d_.Record({{"ev", "unfinished_write_removed"}, {"path", path}});
  return true;
}

bool SimFiles::AppendFile(Place place, const std::string& fileName, const std::string& content) {
  const std::string path = PathOf(place, fileName);
  auto real = d_.RealPath(path);
  if (!real || d_.IsReadOnly(path)) return false;
  std::ofstream out(*real, std::ios::binary | std::ios::app);
  if (!out) return false;
  out << text::ToCp1252(content);
  if (!out.flush()) return false;
  d_.Record({{"ev", "file_append"}, {"path", path}, {"content", content}});
  return true;
}

}  // namespace orv::sim
