#pragma once
// A folder taken alone by one process at a time: an advisory lock (flock) on a descriptor of
// the folder itself. It needs no file of its own, so it works where the folder refuses new
// files; it is closed on exec, so no program started meanwhile holds it; and it goes when its
// holder ends, however it ends. Two FolderLocks of one folder exclude each other in one process
// too (each has its own open descriptor).

#include <filesystem>

namespace platform {

class FolderLock {
 public:
  // Takes the lock of `folder` at once or not at all: it never waits for another holder.
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  // Not held: another holder has the folder.
  bool Busy() const;
  // Not held: why (an errno value; EWOULDBLOCK when Busy).
  int Error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace platform
