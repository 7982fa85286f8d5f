// The hang guards of the tests: a task that a busy machine keeps waiting, or stops outright, is
// not taken for hung; one that spins, or sleeps waiting for what never comes, is.
#include "platform/tests/hang_guard_support.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

namespace {

using namespace std::chrono_literals;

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

  // A read of a pipe that no one writes.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  overran.clear();
  status = hang_guard::RunInChild(
      [&] {
        char c;
        return read(fds[0], &c, 1) == 1 ? 1 : 2;
      },
      &overran, kTight);
  close(fds[0]);
  close(fds[1]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_NE(overran.find("asleep"), std::string::npos) << overran;
}

// Until waits for an event of the child's making, and gives up when the child ends without it.
TEST(HangGuard, UntilSeesTheEventOrTheEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    const bool sent = write(fds[1], "x", 1) == 1;
    pause();  // until killed
    _exit(sent ? 0 : 1);
  }
  const auto sent = [&] {
    pollfd p{fds[0], POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  };
  std::string why;
  EXPECT_TRUE(hang_guard::Until(pid, sent, &why)) << why;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(fds[0]);
  close(fds[1]);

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
  const std::filesystem::path fifo =
      std::filesystem::temp_directory_path() / ("zqv-hang-guard-" + std::to_string(getpid()));
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    hang_guard::FifoRelease release(fifo, kTight);
    const int fd = open(fifo.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(release.Released());
  }
  {
    hang_guard::FifoRelease release(fifo, kTight);
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    close(fd);
    EXPECT_FALSE(release.Released());
  }
  std::filesystem::remove(fifo);
}

}  // namespace
