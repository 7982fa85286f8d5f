#include "platform/in_place_write.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace platform {
namespace {

// Writes `size` bytes at the start of the file, over what is there.
bool WriteFromStart(int fd, const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, bytes + done, size - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads the first `size` bytes of the file into `bytes`; *got is how many there were (a file
// that is shorter by now gives what it has).
bool ReadFromStart(int fd, char* bytes, size_t size, size_t* got) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, bytes + done, size - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  *got = done;
  return true;
}

// Memory of its own for the old bytes, mapped for them and given back at the end: no
// allocation, so that a signal handler may write in place too.
class OldBytes {
 public:
  explicit OldBytes(size_t size) : size_(size) {
    if (size == 0) return;
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) bytes_ = static_cast<char*>(mapped);
  }
  ~OldBytes() {
    if (!bytes_) return;
    const int saved = errno;
    munmap(bytes_, size_);
    errno = saved;
  }
  OldBytes(const OldBytes&) = delete;
  OldBytes& operator=(const OldBytes&) = delete;
  // False (errno set by the mapping) when there is no memory for them.
  bool held() const { return size_ == 0 || bytes_ != nullptr; }
  char* data() const { return bytes_; }

 private:
  size_t size_;
  char* bytes_ = nullptr;
};

}  // namespace

bool WriteOverOldBytes(int fd, off_t oldSize, std::string_view bytes, bool flush, InPlaceStep* failed) {
  auto fail = [failed](InPlaceStep step) {
    if (failed) *failed = step;
    return false;
  };
  const auto size = static_cast<off_t>(bytes.size());
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && bytes.size() > limit.rlim_cur) {
    errno = EFBIG;  // found before the first byte, also where the filesystem cannot reserve room
    return fail(InPlaceStep::write);
  }
  const auto covered = static_cast<size_t>(std::min(oldSize, size));
  const OldBytes old(covered);
  if (!old.held()) return fail(InPlaceStep::read);
  size_t kept = 0;
  if (!ReadFromStart(fd, old.data(), covered, &kept)) return fail(InPlaceStep::read);
  // (A file that came out shorter than it was has that length now.)
  const off_t oldLength = kept < covered ? static_cast<off_t>(kept) : oldSize;
  // A filesystem that cannot reserve room (ext2, many FUSE filesystems) shows a full disk
  // while the bytes are written; the old ones then go back.
  if (size > oldLength && fallocate(fd, FALLOC_FL_KEEP_SIZE, oldLength, size - oldLength) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
    return fail(InPlaceStep::write);
  auto giveBack = [&](InPlaceStep step) {
    const int saved = errno;
    if (WriteFromStart(fd, old.data(), kept) && ftruncate(fd, oldLength) == 0) fsync(fd);
    errno = saved;
    return fail(step);
  };
  if (!WriteFromStart(fd, bytes.data(), bytes.size())) return giveBack(InPlaceStep::write);
  if (fsync(fd) != 0) return giveBack(InPlaceStep::flush);
  if (ftruncate(fd, size) != 0) return giveBack(InPlaceStep::write);
  if (flush && fsync(fd) != 0) return fail(InPlaceStep::flush);
  return true;
}

}  // namespace platform
