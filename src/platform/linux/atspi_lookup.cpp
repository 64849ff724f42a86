#include "platform/linux/atspi_lookup.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/autostart.h"

extern char** environ;

namespace orv::lin {

namespace {

using Clock = std::chrono::steady_clock;

class HelperLookup final : public AccessibleLookup {
 public:
  explicit HelperLookup(LookupOptions options) : options_(std::move(options)) {}
  ~HelperLookup() override { Stop(); }

  std::string Launch() {
    // One socket both ways: the helper reads requests on its standard input and answers on
    // its standard output. A socket, not pipes, so that writing to a helper that ended is an
    // error (MSG_NOSIGNAL) and not a signal that would end the program.
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return std::string("socketpair: ") + std::strerror(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    // Nothing else of the program's goes with it (the log, the speech server's socket ...),
    // whether or not its opener asked for close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    char* argv[] = {const_cast<char*>(options_.helperPath.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, options_.helperPath.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    launched_ = Clock::now();
    if (rc != 0) {
      close(fds[0]);
      return "cannot start " + options_.helperPath + ": " + std::strerror(rc);
    }
    pid_ = pid;
    sock_ = fds[0];
    fcntl(sock_, F_SETFL, fcntl(sock_, F_GETFL) | O_NONBLOCK);
    busy_.reset();
    lines_ = LineBuffer();
    return "";
  }

  using AccessibleLookup::At;
  std::optional<AccessibleAtPoint> At(std::int32_t x, std::int32_t y,
                                      const std::optional<WindowAtPoint>& window) override {
    if (pid_ == 0 && !Relaunch()) return std::nullopt;
    if (busy_) {
      if (auto late = Collect(std::chrono::milliseconds(0))) {
        // A late answer counts only for the point it was asked for.
        if (late->x == x && late->y == y) return late;
      } else {
        if (Clock::now() - busySince_ > options_.restartAfter) {
          Stop();
          Relaunch();
        }
        return std::nullopt;
      }
    }
    const LookupRequest request{++seq_, x, y, window};
    const std::string line = EncodeRequest(request) + "\n";
    if (send(sock_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
      Stop();
      return std::nullopt;
    }
    busy_ = request;
    busySince_ = Clock::now();
    return Collect(options_.bound);
  }

  int HelperPid() const override { return pid_; }
  std::string Problem() const override {
    if (!noBus_) return "";
    return "Nothing on the screen can be read, because the desktop's accessibility is switched off (there is no "
           "accessibility bus). Switch accessibility on in the desktop's settings, or start at-spi-bus-launcher; "
           "Orvella will then read the screen by itself.";
  }

 private:
  bool Relaunch() {
    // A helper that keeps failing is not started more than once a second; without a bus,
    // once in a while.
    const auto wait = noBus_ ? options_.noBusRetry : std::chrono::milliseconds(1000);
    if (Clock::now() - launched_ < wait) return false;
    return Launch().empty();
  }

  // Reads answers for up to `wait`; the answer to the request in flight, if it came.
  std::optional<AccessibleAtPoint> Collect(std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    while (busy_) {
      char buffer[8192];
      const ssize_t n = recv(sock_, buffer, sizeof buffer, 0);
      if (n > 0) {
        lines_.Add(buffer, static_cast<std::size_t>(n));
        for (const auto& l : lines_.TakeLines()) {
          const auto answer = DecodeAnswer(l);
          if (!busy_) break;
          if (answer && answer->seq == busy_->seq) {
            busy_.reset();
            noBus_ = false;  // a bus that came later
            return answer;
          }
          // One request is asked at a time, so a line that cannot be read (a broken or an
          // overlong one) was its answer: nothing there, and the helper is free again.
          if (!answer) {
            busy_.reset();
            return std::nullopt;
          }
        }
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // The helper ended.
        Stop();
        return std::nullopt;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{sock_, POLLIN, 0};
      poll(&p, 1, static_cast<int>(left));
    }
    return std::nullopt;
  }

  void Stop() {
    if (sock_ >= 0) close(sock_);
    sock_ = -1;
    if (pid_ > 0) {
      int status = 0;
      pid_t ended = waitpid(pid_, &status, WNOHANG);
      if (ended == 0) {
        kill(pid_, SIGTERM);
        // It ends at once unless an AT-SPI call holds it; then it is made to.
        for (int i = 0; i < 50 && (ended = waitpid(pid_, &status, WNOHANG)) == 0; ++i) usleep(2000);
        if (ended == 0) {
          kill(pid_, SIGKILL);
          ended = waitpid(pid_, &status, 0);
        }
      }
      // A helper that found no accessibility bus ends by itself with its own status.
      if (ended == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == kHelperExitNoBus) noBus_ = true;
    }
    pid_ = 0;
    busy_.reset();
  }

  LookupOptions options_;
  pid_t pid_ = 0;
  int sock_ = -1;
  std::uint64_t seq_ = 0;
  std::optional<LookupRequest> busy_;
  Clock::time_point busySince_{}, launched_{};
  LineBuffer lines_;
  bool noBus_ = false;
};

}  // namespace

std::unique_ptr<AccessibleLookup> AccessibleLookup::Start(const LookupOptions& options, std::string* error) {
  LookupOptions o = options;
  if (o.helperPath.empty()) {
    const std::string self = RunningExecutable();
    o.helperPath = self.substr(0, self.rfind('/') + 1) + "orvella-atspi";
  }
  auto lookup = std::make_unique<HelperLookup>(o);
  const std::string why = lookup->Launch();
  if (!why.empty()) {
    if (error) *error = why;
    return nullptr;
  }
  return lookup;
}

}  // namespace orv::lin
