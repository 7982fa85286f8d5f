/*
 * Opens the folder and takes a non-waiting exclusive flock on that descriptor; the descriptor is
 * kept only on success, and any failure keeps errno instead.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

FolderLock::FolderLock(const std::filesystem::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error_ = errno;
    return;
  }
  int rc;
  // Retried only when a signal interrupts; another holder fails it at once.
  do rc = flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    error_ = errno;
    close(fd);
    return;
  }
  fd_ = fd;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);  // closing the last descriptor drops the lock
}

bool FolderLock::Busy() const { return error_ == EWOULDBLOCK; }

}  // namespace platform
