#include "prftool/fleet/fleet_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace profkit {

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

// A worker: a child that runs the items it is handed, one at a time, until its
// command pipe is closed. Item numbers go down as 8 bytes, results come up framed by
// their 4-byte length.
struct Worker {
  pid_t pid = -1;
  int toChild = -1;
  int fromChild = -1;
  bool busy = false;
  size_t item = 0;
  std::string bytes;  // what came up of the current result
};

bool ReadAll(int fd, void* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, static_cast<char*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

[[noreturn]] void WorkerLoop(int in, int out, const std::function<FleetResult(size_t)>& work) {
  for (uint64_t item = 0; ReadAll(in, &item, sizeof item);) {
    const std::string encoded = EncodeResult(work(static_cast<size_t>(item)));
    std::string framed;
    const uint32_t n = static_cast<uint32_t>(encoded.size());
    for (int i = 0; i < 4; ++i) framed.push_back(static_cast<char>(n >> (8 * i) & 0xFF));
    framed += encoded;
    if (!WriteAll(out, framed)) ::_exit(1);
  }
  ::_exit(0);
}

// Starts a worker; false when no process or pipe could be had.
bool StartWorker(std::vector<Worker>* workers, const std::function<FleetResult(size_t)>& work,
                 Worker* w, std::string* reason) {
  int down[2], up[2];
  if (::pipe2(down, O_CLOEXEC) != 0) {
    *reason = std::string("cannot start a job: ") + std::strerror(errno);
    return false;
  }
  if (::pipe2(up, O_CLOEXEC) != 0) {
    *reason = std::string("cannot start a job: ") + std::strerror(errno);
    ::close(down[0]);
    ::close(down[1]);
    return false;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    *reason = std::string("cannot start a job: ") + std::strerror(errno);
    for (int fd : {down[0], down[1], up[0], up[1]}) ::close(fd);
    return false;
  }
  if (pid == 0) {
    ::close(down[1]);
    ::close(up[0]);
    for (const Worker& other : *workers) {
      if (other.toChild >= 0) ::close(other.toChild);
      if (other.fromChild >= 0) ::close(other.fromChild);
    }
    WorkerLoop(down[0], up[1], work);
  }
  ::close(down[0]);
  ::close(up[1]);
  *w = Worker{};
  w->pid = pid;
  w->toChild = down[1];
  w->fromChild = up[0];
  return true;
}

void StopWorker(Worker* w) {
  if (w->toChild >= 0) ::close(w->toChild);
  if (w->fromChild >= 0) ::close(w->fromChild);
  int status = 0;
  if (w->pid > 0) {
    while (::waitpid(w->pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  *w = Worker{};
}

// The progress line on a terminal: files done, total, rate, time left; shown once the run
// is longer than a second, redrawn at most ten times a second, cleared at the end.
struct Progress {
  int fd = -1;  // < 0: none
  size_t total = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  bool shown = false;
  double last = 0;
};

void ShowProgress(Progress* p, size_t done) {
  if (p->fd < 0) return;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - p->start).count();
  if (elapsed < 1.0 || (p->shown && elapsed - p->last < 0.1 && done != p->total)) return;
  p->last = elapsed;
  p->shown = true;
  const double rate = done / elapsed;
  const double left = rate > 0 ? (p->total - done) / rate : 0;
  char line[128];
  std::snprintf(line, sizeof line, "\r%zu/%zu files, %.0f/s, %.0fs left\033[K", done, p->total,
                rate, left);
  (void)WriteAll(p->fd, line);
}

void ClearProgress(const Progress& p) {
  if (p.shown) (void)WriteAll(p.fd, "\r\033[K");
}

}  // namespace

unsigned DefaultFleetJobs() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

void RunFleetItems(size_t count, unsigned jobs, const std::function<FleetResult(size_t)>& work,
                   const std::function<void(size_t, const FleetResult&)>& done, int progressFd,
                   const std::vector<std::string>& sideKeys) {
  if (count == 0) return;
  if (jobs == 0) jobs = 1;
  if (jobs > count) jobs = static_cast<unsigned>(count);
  // A worker that dies takes only its item with it; the pipes' far ends must not raise a
  // signal that would end this process.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  std::map<size_t, FleetResult> finished;  // results waiting for an item before them
  std::vector<bool> started(count, false);
  std::map<std::string, size_t> activeKeys;  // side keys of the items at work
  size_t firstUnstarted = 0, unstarted = count, handed = 0, completed = 0;
  Progress progress{progressFd, count};
  const auto keyOf = [&](size_t item) -> const std::string* {
    return item < sideKeys.size() && !sideKeys[item].empty() ? &sideKeys[item] : nullptr;
  };
  const auto finish = [&](size_t item, FleetResult r) {
    if (const std::string* key = keyOf(item); key != nullptr && started[item]) {
      if (--activeKeys[*key] == 0) activeKeys.erase(*key);
    }
    finished.emplace(item, std::move(r));
    ++completed;
    while (!finished.empty() && finished.begin()->first == handed) {
      done(handed, finished.begin()->second);
      finished.erase(finished.begin());
      ++handed;
    }
    ShowProgress(&progress, completed);
  };
  // The first item not started whose side key no item at work holds; count when none.
  const auto take = [&]() -> size_t {
    while (firstUnstarted < count && started[firstUnstarted]) ++firstUnstarted;
    for (size_t i = firstUnstarted; i < count; ++i) {
      if (started[i]) continue;
      const std::string* key = keyOf(i);
      if (key != nullptr && activeKeys.count(*key) != 0) continue;
      started[i] = true;
      --unstarted;
      if (key != nullptr) ++activeKeys[*key];
      return i;
    }
    return count;
  };
  std::vector<Worker> workers(jobs);
  // Hands an idle w its next item; closes its command pipe when nothing is left to start.
  const auto feed = [&](Worker* w) {
    while (w->toChild >= 0 && !w->busy) {
      const size_t item = take();
      if (item == count) {
        if (unstarted == 0) {
          ::close(w->toChild);
          w->toChild = -1;
        }
        return;  // otherwise it waits for a side key to be free
      }
      const uint64_t word = item;
      if (WriteAll(w->toChild, std::string(reinterpret_cast<const char*>(&word), sizeof word))) {
        w->busy = true;
        w->item = item;
        return;
      }
      finish(item, Lost("the job could not be handed its file"));
    }
  };
  const auto feedIdle = [&] {
    for (Worker& w : workers) feed(&w);
  };
  std::string startFailure;
  for (Worker& w : workers) {
    if (!StartWorker(&workers, work, &w, &startFailure)) break;
  }
  feedIdle();
  while (completed < count) {
    std::vector<pollfd> polls;
    std::vector<Worker*> polled;
    for (Worker& w : workers) {
      if (w.fromChild < 0) continue;
      polls.push_back({w.fromChild, POLLIN, 0});
      polled.push_back(&w);
    }
    if (polls.empty()) {
      // Not even one job could be started: every item left fails with the reason.
      const std::string why = startFailure.empty() ? "no job left to run it" : startFailure;
      for (size_t i = 0; i < count; ++i) {
        if (!started[i]) {
          started[i] = true;
          finish(i, Lost(why));
        }
      }
      break;
    }
    if (::poll(polls.data(), polls.size(), 200) < 0 && errno != EINTR) break;
    ShowProgress(&progress, completed);
    for (size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].revents == 0) continue;
      Worker* w = polled[i];
      char buffer[65536];
      const ssize_t n = ::read(w->fromChild, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        w->bytes.append(buffer, static_cast<size_t>(n));
        // Every whole result that came up.
        while (w->busy && w->bytes.size() >= 4) {
          uint32_t length = 0;
          for (int b = 0; b < 4; ++b) {
            length |= uint32_t{static_cast<uint8_t>(w->bytes[b])} << (8 * b);
          }
          if (w->bytes.size() - 4 < length) break;
          std::optional<FleetResult> result = DecodeResult(w->bytes.substr(4, length));
          w->bytes.erase(0, 4 + size_t{length});
          const size_t item = w->item;
          w->busy = false;
          finish(item, result ? std::move(*result) : Lost("the job sent no readable result"));
          feedIdle();
        }
        continue;
      }
      // The worker ended: after its last item, or while on one.
      const bool busy = w->busy;
      const size_t item = w->item;
      const pid_t pid = w->pid;
      if (w->toChild >= 0) ::close(w->toChild);
      ::close(w->fromChild);
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      *w = Worker{};
      if (!busy) continue;
      finish(item, Lost(WIFSIGNALED(status)
                            ? "the job ended by signal " + std::to_string(WTERMSIG(status))
                            : std::string("the job ended without a result")));
      if (unstarted != 0 && StartWorker(&workers, work, w, &startFailure)) feed(w);
      feedIdle();
    }
  }
  for (Worker& w : workers) StopWorker(&w);
  ::sigaction(SIGPIPE, &previous, nullptr);
  ClearProgress(progress);
}

}  // namespace profkit
