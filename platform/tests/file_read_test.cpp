#include "platform/file_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/tests/hang_guard_support.h"
#include "platform/tests/temp_dir_support.h"

namespace fs = std::filesystem;
using platform::ReadFileStart;
using platform::ReadWholeFile;

namespace {

using test_support::TempDir;

// True when reading `path` is refused with `reason`, and the reason names the path.
bool Refused(const fs::path& path, int reason) {
  std::string bytes = "old", error;
  errno = 0;
  if (ReadWholeFile(path, bytes, &error) || errno != reason) {
    std::fprintf(stderr, "%s: errno %d (%s)\n", path.c_str(), errno, error.c_str());
    return false;
  }
  return error.find(path.string()) != std::string::npos;
}

}  // namespace

// A FIFO (with or without a writer), a device, also through a link named like a program, a
// socket and a folder are refused at once: nothing waits for a writer, nothing reads /dev/zero
// without end, and a FIFO's bytes stay in it for its reader.
TEST(FileRead, ANameThatIsNoRegularFileIsRefusedAtOnce) {
  TempDir dir;
  const fs::path fifo = dir.path / "p.qsl", fed = dir.path / "fed.qsl", zero = dir.path / "x.qsl",
                 socketPath = dir.path / "s.qsl";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(fed.c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", zero);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::string overran;
  const int status = hang_guard::RunInChild(
      [&] {
        const int writer = open(fed.c_str(), O_RDWR | O_NONBLOCK);
        CHILD_CHECK(writer >= 0 && write(writer, "data", 4) == 4);
        CHILD_CHECK(Refused(fifo, EINVAL));
        CHILD_CHECK(Refused(fed, EINVAL));
        char back[8] = {};
        CHILD_CHECK(read(writer, back, sizeof back) == 4 && std::string(back) == "data");
        CHILD_CHECK(Refused(zero, EINVAL));
        CHILD_CHECK(Refused("/dev/zero", EINVAL));
        CHILD_CHECK(Refused("/dev/null", EINVAL));
        CHILD_CHECK(Refused(socketPath, EINVAL));
        CHILD_CHECK(Refused(dir.path, EISDIR));
        CHILD_CHECK(Refused(dir.path / "missing.qsl", ENOENT));
        std::string bytes;
        CHILD_CHECK(!ReadFileStart(fifo, bytes, 10) && errno == EINVAL);
        return 0;
      },
      &overran);
  close(listener);
  EXPECT_TRUE(ordinary_user::EndedWell(status)) << hang_guard::Ending(status, overran);
}

// A file is read as far as its size when it was opened: one of the system's files that calls
// itself empty but would give bytes without end (the page map of a process: 8 bytes for every
// page of its address space) reads as empty, at once.
TEST(FileRead, AFileIsReadNoFurtherThanItsSize) {
  std::string overran;
  const int status = hang_guard::RunInChild(
      [] {
        std::string bytes = "old";
        CHILD_CHECK(ReadWholeFile("/proc/self/pagemap", bytes));
        CHILD_CHECK(bytes.empty());
        return 0;
      },
      &overran);
  EXPECT_TRUE(ordinary_user::EndedWell(status)) << hang_guard::Ending(status, overran);

  TempDir dir;
  const fs::path file = dir.path / "f.txt";
  const std::string text(100, 'a');
  {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(fd, text.data(), text.size()), 100);
    close(fd);
  }
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(file, bytes));
  EXPECT_EQ(bytes, text);
  ASSERT_TRUE(ReadFileStart(file, bytes, 10));
  EXPECT_EQ(bytes, text.substr(0, 10));
  ASSERT_TRUE(ReadFileStart(file, bytes, 1000));
  EXPECT_EQ(bytes, text);
}

// A reader that knows how large a file of its kind can be reads one of that size whole and
// refuses a larger one with EFBIG before reading or holding any of it: a sparse file of 64 GiB
// is refused at once, and the bytes the caller had stay as they were.
TEST(FileRead, AFileLargerThanItsKindCanBeIsRefusedUnread) {
  TempDir dir;
  const fs::path file = dir.path / "f.wch", huge = dir.path / "huge.wch";
  const std::string text(1000, 'w');
  {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(fd, text.data(), text.size()), 1000);
    close(fd);
  }
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(file, bytes, 1000));
  EXPECT_EQ(bytes, text);
  bytes = "old";
  std::string error;
  errno = 0;
  EXPECT_FALSE(ReadWholeFile(file, bytes, 999, &error));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_EQ(bytes, "old");
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;

  {
    const int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{64} << 30), 0);
    close(fd);
  }
  std::string overran;
  const int status = hang_guard::RunInChild(
      [&] {
        std::string read = "old";
        CHILD_CHECK(!ReadWholeFile(huge, read, std::size_t{1} << 20) && errno == EFBIG && read == "old");
        return 0;
      },
      &overran);
  EXPECT_TRUE(ordinary_user::EndedWell(status)) << hang_guard::Ending(status, overran);
}

// A name that is swapped between a regular file and a FIFO while a reader reads it again and
// again: the look before the open may see the file and the open meet the FIFO. Each read
// then gives the file's bytes or refuses the name as no regular file; none waits for a FIFO's
// writer, and none reads the FIFO as an empty file.
TEST(FileRead, ANameSwappedWithAFifoWhileItIsReadNeverHangsOrReadsEmpty) {
  TempDir dir;
  const fs::path name = dir.path / "prog.wch", file = dir.path / "file", fifo = dir.path / "fifo";
  const std::string text = "WATCH200 the file's bytes";
  {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  }
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(link(file.c_str(), name.c_str()), 0);
  std::string overran;
  const int status = hang_guard::RunInChild(
      [&] {
        std::atomic<bool> done{false};
        // Gives the name to the FIFO and back to the file, by renames of fresh links, until
        // the reader is done (or, when a read hangs, until the guard ends the child).
        std::thread swapper([&] {
          const fs::path fileLink = dir.path / "file.link", fifoLink = dir.path / "fifo.link";
          while (!done) {
            if (link(fifo.c_str(), fifoLink.c_str()) == 0) rename(fifoLink.c_str(), name.c_str());
            if (link(file.c_str(), fileLink.c_str()) == 0) rename(fileLink.c_str(), name.c_str());
          }
        });
        int wrong = 0, read = 0, refused = 0;
        for (int i = 0; i < 200000; ++i) {
          std::string bytes;
          if (ReadWholeFile(name, bytes)) {
            ++read;
            if (bytes != text) ++wrong;
          } else if (errno == EINVAL) {
            ++refused;
          } else {
            ++wrong;
          }
        }
        done = true;
        swapper.join();
        if (wrong != 0) std::fprintf(stderr, "%d reads, %d refusals, %d wrong\n", read, refused, wrong);
        CHILD_CHECK(wrong == 0);
        return 0;
      },
      &overran);
  EXPECT_TRUE(ordinary_user::EndedWell(status)) << hang_guard::Ending(status, overran);
}
