#include "platform/linux/speechd_voice.h"

#include <speech-dispatcher/libspeechd.h>

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "platform/linux/pure/utf8_text.h"

namespace orv::lin {

namespace {

// The longest text handed to the server at once (a whole document's text is cut there).
constexpr std::size_t kMaxSpokenText = 1 << 16;

class SpdVoice;

// libspeechd's callbacks carry the connection's client number and no user data: the
// voices find themselves by that number. The callbacks run on libspeechd's own thread.
std::mutex registryMutex;
std::map<std::size_t, SpdVoice*> registry;

void OnNotification(std::size_t msgId, std::size_t clientId, SPDNotificationType type);

SPDVoiceType SpdVoiceTypeFor(VoiceType t) {
  switch (t) {
    case VoiceType::Female1: return SPD_FEMALE1;
    case VoiceType::Male1: return SPD_MALE1;
    case VoiceType::Male2: return SPD_MALE2;
  }
  return SPD_FEMALE1;
}

class SpdVoice final : public SpeechDispatcherVoice {
 public:
  explicit SpdVoice(std::string clientName) : clientName_(std::move(clientName)) {}
  ~SpdVoice() override { Close(); }

  std::string Connect() {
    char* error = nullptr;
    conn_ = spd_open2(clientName_.c_str(), "main", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
    if (!conn_) {
      std::string why = error ? error : "no reason given";
      std::free(error);
      return "speech-dispatcher cannot be reached: " + why;
    }
    std::free(error);
    {
      // Message numbers start again with a new server.
      std::lock_guard<std::mutex> lock(mutex_);
      finished_.clear();
    }
    const int id = spd_get_client_id(conn_);
    clientId_ = id > 0 ? static_cast<std::size_t>(id) : 0;
    {
      std::lock_guard<std::mutex> lock(registryMutex);
      registry[clientId_] = this;
    }
    conn_->callback_begin = OnNotification;
    conn_->callback_end = OnNotification;
    conn_->callback_cancel = OnNotification;
    spd_set_notification_on(conn_, SPD_BEGIN);
    spd_set_notification_on(conn_, SPD_END);
    spd_set_notification_on(conn_, SPD_CANCEL);
    if (rate_) spd_set_voice_rate(conn_, *rate_);
    if (volume_) spd_set_volume(conn_, *volume_);
    if (voiceType_) spd_set_voice_type(conn_, SpdVoiceTypeFor(*voiceType_));
    if (synthesisVoice_) spd_set_synthesis_voice(conn_, synthesisVoice_->c_str());
    return "";
  }

  std::optional<int> Speak(const std::string& said) override {
    // Texts of other programs: the server refuses what is not UTF-8, and a NUL would end the
    // text early.
    const std::string text = SafeText(said, kMaxSpokenText);
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (conn_) {
        spd_cancel(conn_);
        const int id = spd_say(conn_, SPD_TEXT, text.c_str());
        if (id > 0) return id;
        // A refusal of this text by a server that still answers is no reason to leave it.
        if (spd_cancel(conn_) == 0) return std::nullopt;
      }
      // The server went away (it was restarted, or crashed): reach it again once.
      if (attempt == 0) {
        Close();
        if (!Connect().empty()) return std::nullopt;
      }
    }
    return std::nullopt;
  }

  bool Cancel() override { return conn_ && spd_cancel(conn_) == 0; }

  bool SpeakAndWait(const std::string& text, const std::function<void()>& pump,
                    std::chrono::milliseconds limit) override {
    const auto id = Speak(text);
    if (!id) return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (finished_.erase(*id)) return true;
        changed_.wait_for(lock, std::chrono::milliseconds(5), [&] { return finished_.count(*id) > 0; });
        if (finished_.erase(*id)) return true;
      }
      if (pump) pump();
    }
    return true;
  }

  bool SetRate(int rate) override {
    rate_ = rate;
    return conn_ && spd_set_voice_rate(conn_, rate) == 0;
  }
  bool SetVolume(int volume) override {
    volume_ = volume;
    return conn_ && spd_set_volume(conn_, volume) == 0;
  }
  bool SetVoiceType(VoiceType type) override {
    voiceType_ = type;
    synthesisVoice_.reset();
    return conn_ && spd_set_voice_type(conn_, SpdVoiceTypeFor(type)) == 0;
  }
  bool SetSynthesisVoice(const std::string& name) override {
    synthesisVoice_ = name;
    return conn_ && spd_set_synthesis_voice(conn_, name.c_str()) == 0;
  }

  std::optional<std::vector<SynthesisVoice>> Voices() override {
    if (!conn_) return std::nullopt;
    SPDVoice** list = spd_list_synthesis_voices(conn_);
    if (!list) return std::nullopt;
    std::vector<SynthesisVoice> out;
    for (SPDVoice** v = list; *v; ++v) {
      out.push_back({(*v)->name ? (*v)->name : "", (*v)->language ? (*v)->language : "",
                     (*v)->variant ? (*v)->variant : ""});
    }
    free_spd_voices(list);
    return out;
  }

  std::vector<SpeechEvent> TakeEvents() override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SpeechEvent> out;
    out.swap(events_);
    return out;
  }

  void Notified(std::size_t msgId, SPDNotificationType type) {
    SpeechEvent e;
    e.messageId = static_cast<int>(msgId);
    e.when = std::chrono::steady_clock::now();
    if (type == SPD_EVENT_BEGIN) {
      e.kind = SpeechEventKind::Begin;
    } else if (type == SPD_EVENT_END) {
      e.kind = SpeechEventKind::End;
    } else if (type == SPD_EVENT_CANCEL) {
      e.kind = SpeechEventKind::Cancel;
    } else {
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (events_.size() < 1000) events_.push_back(e);
      if (e.kind != SpeechEventKind::Begin) {
        finished_.insert(e.messageId);
        // Only the latest few are ever waited for.
        while (finished_.size() > 64) finished_.erase(finished_.begin());
      }
    }
    changed_.notify_all();
  }

 private:
  void Close() {
    if (!conn_) return;
    {
      std::lock_guard<std::mutex> lock(registryMutex);
      registry.erase(clientId_);
    }
    spd_close(conn_);
    conn_ = nullptr;
  }

  std::string clientName_;
  SPDConnection* conn_ = nullptr;
  std::size_t clientId_ = 0;
  std::optional<int> rate_, volume_;
  std::optional<VoiceType> voiceType_;
  std::optional<std::string> synthesisVoice_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<int> finished_;
  std::vector<SpeechEvent> events_;
};

void OnNotification(std::size_t msgId, std::size_t clientId, SPDNotificationType type) {
  std::lock_guard<std::mutex> lock(registryMutex);
  const auto it = registry.find(clientId);
  if (it != registry.end()) it->second->Notified(msgId, type);
}

}  // namespace

SpeechOpen SpeechDispatcherVoice::Open(const std::string& clientName) {
  auto voice = std::make_unique<SpdVoice>(clientName);
  SpeechOpen result;
  result.error = voice->Connect();
  if (result.error.empty()) result.voice = std::move(voice);
  return result;
}

}  // namespace orv::lin
