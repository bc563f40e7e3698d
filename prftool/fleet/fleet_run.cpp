#include "prftool/fleet/fleet_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>

namespace {

void PutString(std::string* out, const std::string& s) {
  const uint32_t n = static_cast<uint32_t>(s.size());
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(n >> (8 * i) & 0xFF));
  out->append(s);
}

bool GetString(const std::string& in, size_t* at, std::string* s) {
  if (in.size() - *at < 4) return false;
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= uint32_t{static_cast<uint8_t>(in[*at + i])} << (8 * i);
  *at += 4;
  if (in.size() - *at < n) return false;
  s->assign(in, *at, n);
  *at += n;
  return true;
}

std::string EncodeResult(const FleetResult& r) {
  std::string out;
  PutString(&out, r.outcome);
  PutString(&out, std::to_string(r.status));
  PutString(&out, r.message);
  PutString(&out, r.text);
  PutString(&out, r.ok ? "1" : "0");
  return out;
}

std::optional<FleetResult> DecodeResult(const std::string& in) {
  FleetResult r;
  size_t at = 0;
  std::string status, ok;
  if (!GetString(in, &at, &r.outcome) || !GetString(in, &at, &status) ||
      !GetString(in, &at, &r.message) || !GetString(in, &at, &r.text) || !GetString(in, &at, &ok) ||
      at != in.size() || status.empty()) {
    return std::nullopt;
  }
  r.status = std::stoi(status);
  r.ok = ok == "1";
  return r;
}

bool WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

FleetResult Lost(const std::string& why) {
  FleetResult r;
  r.outcome = "failed";
  r.status = 2;
  r.message = why;
  r.ok = false;
  return r;
}

struct Running {
  size_t item;
  pid_t pid;
  int fd;
  std::string bytes;
};

class Progress {
 public:
  Progress(int fd, size_t total) : fd_(fd), total_(total), start_(Clock::now()) {}
  void Show(size_t done) {
    if (fd_ < 0) return;
    const double elapsed = Seconds();
    if (elapsed < 1.0 || (shown_ && elapsed - last_ < 0.1 && done != total_)) return;
    last_ = elapsed;
    shown_ = true;
    const double rate = done / elapsed;
    const double left = rate > 0 ? (total_ - done) / rate : 0;
    char line[128];
    std::snprintf(line, sizeof line, "\r%zu/%zu files, %.0f/s, %.0fs left\033[K", done, total_,
                  rate, left);
    (void)WriteAll(fd_, line);
  }
  void Clear() {
    if (shown_) (void)WriteAll(fd_, "\r\033[K");
  }

 private:
  using Clock = std::chrono::steady_clock;
  double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  int fd_;
  size_t total_;
  Clock::time_point start_;
  bool shown_ = false;
  double last_ = 0;
};

}  // namespace

unsigned DefaultFleetJobs() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

void RunFleetItems(size_t count, unsigned jobs, const std::function<FleetResult(size_t)>& work,
                   const std::function<void(size_t, const FleetResult&)>& done, int progressFd) {
  if (jobs == 0) jobs = 1;
  std::map<size_t, FleetResult> finished;  // results waiting for an item before them
  std::vector<Running> running;
  size_t next = 0, handed = 0, completed = 0;
  Progress progress(progressFd, count);
  const auto finish = [&](size_t item, FleetResult r) {
    finished.emplace(item, std::move(r));
    ++completed;
    while (!finished.empty() && finished.begin()->first == handed) {
      done(handed, finished.begin()->second);
      finished.erase(finished.begin());
      ++handed;
    }
    progress.Show(completed);
  };
  while (handed < count) {
    while (next < count && running.size() < jobs) {
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) {
        finish(next++, Lost(std::string("cannot start a job: ") + std::strerror(errno)));
        continue;
      }
      const pid_t pid = ::fork();
      if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        finish(next++, Lost(std::string("cannot start a job: ") + std::strerror(errno)));
        continue;
      }
      if (pid == 0) {
        ::close(fds[0]);
        for (const Running& r : running) ::close(r.fd);
        const bool sent = WriteAll(fds[1], EncodeResult(work(next)));
        ::_exit(sent ? 0 : 1);
      }
      ::close(fds[1]);
      running.push_back({next++, pid, fds[0], {}});
    }
    if (running.empty()) continue;
    std::vector<pollfd> polls;
    for (const Running& r : running) polls.push_back({r.fd, POLLIN, 0});
    if (::poll(polls.data(), polls.size(), 200) < 0 && errno != EINTR) break;
    for (size_t i = running.size(); i-- > 0;) {
      if (polls[i].revents == 0) continue;
      Running& r = running[i];
      char buffer[65536];
      const ssize_t n = ::read(r.fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        r.bytes.append(buffer, static_cast<size_t>(n));
        continue;
      }
      ::close(r.fd);
      int wstatus = 0;
      while (::waitpid(r.pid, &wstatus, 0) < 0 && errno == EINTR) {
      }
      std::optional<FleetResult> result = DecodeResult(r.bytes);
      if (!result) {
        result = Lost(WIFSIGNALED(wstatus)
                          ? "the job ended by signal " + std::to_string(WTERMSIG(wstatus))
                          : std::string("the job ended without a result"));
      }
      const size_t item = r.item;
      running.erase(running.begin() + static_cast<ptrdiff_t>(i));
      finish(item, std::move(*result));
    }
  }
  progress.Clear();
}
