// The hang guards of the tests: a task that a busy machine keeps waiting, or stops outright, is
// not taken for hung; one that spins, or sleeps waiting for what never comes, is.
#include "platform/tests/hang_guard_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TempDir {
  TempDir() {
    char tmpl[] = "/tmp/zqv-hang-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

constexpr hang_guard::Limits kTight{200ms, 200ms};

// A child stopped (SIGSTOP) for far longer than its limits, as a machine that gives the test's
// processes a small share of its time stops them, goes on and ends well: it spent no processor
// time and did not sleep. A grandchild lets it go on once it has seen it stopped for a second.
TEST(HangGuard, AChildKeptStoppedIsNotTakenForHung) {
  std::string overran;
  const int status = hang_guard::RunInChild(
      [] {
        const pid_t me = getpid();
        const pid_t waker = fork();
        if (waker == 0) {
          while (hang_guard::Look("/proc/" + std::to_string(me)).state != 'T') usleep(1000);
          usleep(1000 * 1000);
          kill(me, SIGCONT);
          _exit(0);
        }
        raise(SIGSTOP);
        int status = 0;
        CHILD_CHECK(waitpid(waker, &status, 0) == waker && ordinary_user::EndedWell(status));
        return 0;
      },
      &overran, kTight);
  EXPECT_TRUE(ordinary_user::EndedWell(status)) << hang_guard::Ending(status, overran);
}

TEST(HangGuard, AChildThatSpinsOrSleepsWithoutEndIsKilled) {
  std::string overran;
  int status = hang_guard::RunInChild(
      [] {
        std::atomic<unsigned> spins{0};
        for (;;) spins.fetch_add(1, std::memory_order_relaxed);
        return 0;
      },
      &overran, kTight);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_NE(overran.find("processor time"), std::string::npos) << overran;

  // A read of a FIFO that no one writes.
  TempDir dir;
  const fs::path fifo = dir.path / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  overran.clear();
  status = hang_guard::RunInChild([&] { return open(fifo.c_str(), O_RDONLY) >= 0 ? 1 : 2; }, &overran, kTight);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_NE(overran.find("asleep"), std::string::npos) << overran;
}

// Until waits for an event of the child's making, and gives up when the child ends without it.
TEST(HangGuard, UntilSeesTheEventOrTheEnd) {
  TempDir dir;
  const fs::path made = dir.path / "made";
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(made.c_str(), O_WRONLY | O_CREAT, 0600);
    pause();  // until killed
    _exit(fd >= 0 ? 0 : 1);
  }
  std::string why;
  EXPECT_TRUE(hang_guard::Until(pid, [&] { return fs::exists(made); }, &why)) << why;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);

  pid = fork();
  if (pid == 0) _exit(0);
  EXPECT_FALSE(hang_guard::Until(pid, [] { return false; }, &why));
  EXPECT_EQ(why, "ended");
  int status = -1;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);  // left to be reaped
  EXPECT_TRUE(ordinary_user::EndedWell(status));
}

// A thread of the test stuck opening a FIFO is let go, and only then.
TEST(HangGuard, AFifoReleaseLetsGoOnlyAReaderThatWaits) {
  TempDir dir;
  const fs::path fifo = dir.path / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    hang_guard::FifoRelease release(fifo, kTight);
    const int fd = open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(release.Released());
  }
  {
    hang_guard::FifoRelease release(fifo, kTight);
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_FALSE(release.Released());
  }
}

}  // namespace
