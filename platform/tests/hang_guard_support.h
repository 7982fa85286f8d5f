#pragma once
// Guards for test code that must end at once, so that a read that waits for a FIFO's writer, or
// reads a device without end, fails its test instead of holding the test run for ever.
//
// No guard reads the wall clock: a busy machine gives a task less of its time, and a stopped
// one none, yet neither hangs. A task hangs when it spends processor time without end (its own
// time, user and system, counted the same however busy the machine is), or when it sleeps while
// its processor time stands still, waiting for something that never comes (a FIFO's writer).
// Time asleep is counted only across looks taken close together: while the watcher itself was
// kept waiting, nothing is counted.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "platform/tests/ordinary_user_support.h"

namespace hang_guard {

// What a task may take before it is held to hang. The defaults are far beyond what any guarded
// step takes; a hang ends in them all the same.
struct Limits {
  std::chrono::milliseconds cpu = std::chrono::seconds(30);      // processor time, threads and reaped children together
  std::chrono::milliseconds asleep = std::chrono::seconds(10);  // asleep with no processor time spent
  long long growth = 256ll << 20;                                // resident bytes more than at the start
};

constexpr std::chrono::milliseconds kLookEvery{5};
// The longest stretch between two looks that counts as asleep: a longer one is time in which
// the watcher did not run either.
constexpr std::chrono::milliseconds kLongestCounted{20};

// A process's or thread's state letter (R, S, D, T, Z ...) and processor time in clock ticks
// (its own and that of the children it reaped), from its stat file under /proc; '?' and -1 once
// it cannot be read.
struct Sample {
  char state = '?';
  long long ticks = -1;
};

inline Sample Look(const std::filesystem::path& proc) {
  std::ifstream in(proc / "stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t close = stat.rfind(')');  // the name in parentheses may hold anything
  if (close == std::string::npos) return {};
  std::istringstream fields(stat.substr(close + 1));
  Sample s;
  long long skip = 0, utime = 0, stime = 0, cutime = 0, cstime = 0;
  fields >> s.state;
  for (int i = 4; i <= 13; ++i) fields >> skip;  // ppid ... cmajflt
  if (!(fields >> utime >> stime >> cutime >> cstime)) return {};
  s.ticks = utime + stime + cutime + cstime;
  return s;
}

// The resident memory of a process in bytes, or -1 when it cannot be told.
inline long long Resident(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long long size = 0, resident = -1;
  if (!(statm >> size >> resident)) return -1;
  return resident * sysconf(_SC_PAGESIZE);
}

// Looks at one task again and again and tells when it has overrun its limits.
class Progress {
 public:
  // `proc` is /proc/PID for a process, /proc/self/task/TID for a thread of this one.
  Progress(std::filesystem::path proc, Limits limits, pid_t memoryOf = -1)
      : proc_(std::move(proc)), limits_(limits), memoryOf_(memoryOf) {}

  // One look: empty while the task is within its limits (or gone), else what it overran.
  std::string Overrun() {
    const auto now = std::chrono::steady_clock::now();
    const Sample s = Look(proc_);
    if (s.ticks < 0) return "";
    if (looks_++ == 0) {
      firstTicks_ = lastTicks_ = s.ticks;
      lastLook_ = now;
      if (memoryOf_ > 0) firstResident_ = Resident(memoryOf_);
      return "";
    }
    const long long cpuMs = (s.ticks - firstTicks_) * 1000 / sysconf(_SC_CLK_TCK);
    if (cpuMs > limits_.cpu.count()) return "used " + std::to_string(cpuMs) + " ms of processor time";
    if (s.ticks != lastTicks_) {
      asleep_ = {};
    } else if (s.state == 'S' || s.state == 'D') {
      asleep_ += std::min(std::chrono::duration_cast<std::chrono::milliseconds>(now - lastLook_), kLongestCounted);
      if (asleep_ > limits_.asleep)
        return "asleep for " + std::to_string(asleep_.count()) + " ms with no processor time spent";
    }
    lastTicks_ = s.ticks;
    lastLook_ = now;
    if (memoryOf_ > 0 && firstResident_ >= 0) {
      const long long grown = Resident(memoryOf_) - firstResident_;
      if (grown > limits_.growth) return "took " + std::to_string(grown >> 20) + " MiB";
    }
    return "";
  }

 private:
  std::filesystem::path proc_;
  Limits limits_;
  pid_t memoryOf_;
  int looks_ = 0;
  long long firstTicks_ = 0, lastTicks_ = 0, firstResident_ = -1;
  std::chrono::steady_clock::time_point lastLook_;
  std::chrono::milliseconds asleep_{};
};

// Waits for the child `pid` to end and returns its wait status; a child that overruns its
// limits is killed first, and *overran tells why. *usage, when given, receives what the child
// used (wait4).
inline int Wait(pid_t pid, std::string* overran, const Limits& limits = {}, struct rusage* usage = nullptr) {
  Progress progress("/proc/" + std::to_string(pid), limits, pid);
  int status = 0;
  struct rusage used {};
  while (wait4(pid, &status, WNOHANG, &used) == 0) {
    const std::string why = progress.Overrun();
    if (!why.empty()) {
      if (overran) *overran = why;
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &used);
      break;
    }
    std::this_thread::sleep_for(kLookEvery);
  }
  if (usage) *usage = used;
  return status;
}

// Waits until `event` holds while the child `pid` runs: true once it does; false when the child
// ended first (it is left to be reaped) or overran its limits (*overran tells which; the child
// is left running).
inline bool Until(pid_t pid, const std::function<bool()>& event, std::string* overran, const Limits& limits = {}) {
  Progress progress("/proc/" + std::to_string(pid), limits);
  for (;;) {
    if (event()) return true;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid) {
      if (overran) *overran = "ended";
      return false;
    }
    const std::string why = progress.Overrun();
    if (!why.empty()) {
      if (overran) *overran = why;
      return false;
    }
    std::this_thread::sleep_for(kLookEvery);
  }
}

// An event that holds on two looks in a row, for a state that a task passes through on its way
// to the one waited for (asleep for a moment before it sleeps in the wait).
inline std::function<bool()> Steadily(std::function<bool()> event) {
  return [event = std::move(event), held = 0]() mutable {
    held = event() ? held + 1 : 0;
    return held >= 2;
  };
}

// Runs `body` in a child process and returns how it ended, as waitpid tells it (the body
// reports a failed check with CHILD_CHECK and returns a code other than 0). The child is
// killed when it overruns its limits; *overran then tells which. The caller must have one
// thread only (a fork copies no other).
inline int RunInChild(const std::function<int()>& body, std::string* overran, const Limits& limits = {}) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int code = body();
    std::fflush(nullptr);
    _exit(code);
  }
  return Wait(pid, overran, limits);
}

// How a child of RunInChild ended, for a failure message.
inline std::string Ending(int status, const std::string& overran) {
  return overran.empty() ? ordinary_user::Ending(status) : "killed: " + overran;
}

// For a process with threads, where a fork is not safe (the window tests): while it lives, a
// reader that opened `fifo` and waits for a writer is let go once the thread that made the
// guard has slept past the limits, when a thread opens the FIFO for writing and closes it again
// (the reader then reads nothing). Released() tells whether that was needed.
class FifoRelease {
 public:
  explicit FifoRelease(std::filesystem::path fifo, const Limits& limits = {})
      : fifo_(std::move(fifo)),
        watched_("/proc/self/task/" + std::to_string(static_cast<pid_t>(syscall(SYS_gettid)))),
        thread_([this, limits] { Watch(limits); }) {}
  ~FifoRelease() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  FifoRelease(const FifoRelease&) = delete;
  FifoRelease& operator=(const FifoRelease&) = delete;
  bool Released() {
    std::lock_guard<std::mutex> lock(mutex_);
    return released_;
  }

 private:
  void Watch(const Limits& limits) {
    Progress progress(watched_, limits);
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
      if (!progress.Overrun().empty()) {
        // A non-blocking open for writing succeeds only while a reader has the FIFO open.
        const int fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          close(fd);
          released_ = true;
        }
      }
      wake_.wait_for(lock, kLookEvery, [this] { return done_; });
    }
  }

  std::filesystem::path fifo_;
  std::filesystem::path watched_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool released_ = false;
  std::thread thread_;
};

}  // namespace hang_guard
