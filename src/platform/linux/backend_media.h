// The tones: the synthesizer as the one MIDI output device.
// Internal to the Linux backend (linux_platform.cpp puts the parts together).
#pragma once

#include "platform/linux/backend_shared.h"

namespace orv::lin::backend {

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

}  // namespace orv::lin::backend
