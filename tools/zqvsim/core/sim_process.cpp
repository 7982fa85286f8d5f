#include "tools/zqvsim/core/sim_process.h"

#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zqvsim {

namespace {

// How long the program may take to come up, to answer a control line or to end after `quit`.
// It takes milliseconds; the limit is far beyond that, because a busy machine may give the
// program a small share of its time, and is reached only when it hangs.
constexpr int kAnswerMs = 120000;

// Reads one line within the time limit.
bool ReadLine(int fd, std::string* line, int timeoutMs) {
  line->clear();
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n <= 0) return false;
    if (c == '\n') return true;
    line->push_back(c);
  }
}

}  // namespace

SimProcess::~SimProcess() { Stop(); }

bool SimProcess::Start(const std::vector<std::string>& args, std::string* error) {
  const char* bin = std::getenv("ZQV_BIN_DIR");
  std::filesystem::path program = std::filesystem::path(bin ? bin : ".") / "zqvsim";
  char tmpl[] = "/tmp/zqvsim-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    if (error) *error = "cannot make a temporary folder";
    return false;
  }
  folder_ = tmpl;
  const std::string control = (folder_ / "control").string();

  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    if (error) *error = "cannot make a pipe";
    return false;
  }
  std::vector<std::string> argv{program.string(), "--control", control};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // The module ends with the program that started it, however that ends (a failed test that
    // aborts included): it never runs on alone, holding that program's output open for
    // whoever waits for its end.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    ::execv(cargv[0], cargv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  out_ = pipeFds[0];
  if (pid_ < 0 || !ReadLine(out_, &device_, kAnswerMs) || device_.empty()) {
    if (error) *error = "zqvsim did not start: " + program.string();
    Kill();
    return false;
  }
  control_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, control.c_str(), sizeof addr.sun_path - 1);
  // The socket is made after the device path is printed.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  while (Running() && std::chrono::steady_clock::now() < end) {
    if (::connect(control_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (error) *error = "cannot reach the control socket " + control;
  Kill();
  return false;
}

std::string SimProcess::Control(const std::string& line) {
  if (control_ < 0) return "";
  std::string l = line + "\n";
  if (::send(control_, l.data(), l.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(l.size())) return "";
  std::string reply;
  if (!ReadLine(control_, &reply, kAnswerMs)) return "";
  return reply;
}

bool SimProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

void SimProcess::Kill() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  Stop();
}

void SimProcess::Pause() {
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void SimProcess::Resume() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

void SimProcess::Stop() {
  if (pid_ > 0) {
    Resume();  // a paused program could not answer
    if (Control("quit") == "ok bye") {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
      while (Running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  if (control_ >= 0) ::close(control_);
  if (out_ >= 0) ::close(out_);
  control_ = out_ = -1;
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    folder_.clear();
  }
}

}  // namespace zqvsim
