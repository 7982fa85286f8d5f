#include "link/build_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "link/build_texts.h"

namespace plclink {

BuildLock::BuildLock(const std::filesystem::path& folder) {
  // Closed on exec: the build batch and whatever it leaves running never hold the folder.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error_ = errno;
    return;
  }
  int rc;
  do rc = flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    error_ = errno;
    close(fd);
    return;
  }
  fd_ = fd;
}

BuildLock::~BuildLock() {
  if (fd_ >= 0) close(fd_);  // closing the last descriptor drops the lock
}

platform::Message BuildLockRefusal(const BuildLock& lock, const std::filesystem::path& folder, bool korean) {
  namespace t = build_text;
  std::string text = lock.Busy() ? t::kFolderBusy.Pick(korean) + folder.string()
                                 : t::kFolderNotLocked.Pick(korean) + "(" + std::strerror(lock.Error()) + ") : " +
                                       folder.string();
  return {t::kCaptionError, text + t::kNothingBuilt.Pick(korean), platform::MsgIcon::Information};
}

}  // namespace plclink
