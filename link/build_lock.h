#pragma once
// One build at a time in a studio folder. Two studios may work in one folder (two modules on
// one bench, started from one place); a build takes the folder alone, from the writing of its
// inputs and the removal of the last build's outputs to the last read of its image, so that
// no other studio replaces or reads its files meanwhile. The lock is an advisory lock (flock)
// on a descriptor of the folder itself: it needs no file of its own, so it works where the
// folder refuses new files, and it goes when its holder ends, however it ends.

#include <filesystem>

#include "platform/message_box.h"

namespace plclink {

class BuildLock {
 public:
  // Takes the lock of `folder` at once or not at all: it never waits for another holder.
  explicit BuildLock(const std::filesystem::path& folder);
  ~BuildLock();
  BuildLock(const BuildLock&) = delete;
  BuildLock& operator=(const BuildLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  // Not held: another build holds the folder.
  bool Busy() const { return error_ == EWOULDBLOCK; }
  // Not held: why (an errno value; EWOULDBLOCK when Busy).
  int Error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// The message of a lock not taken: another build is running in `folder`, or the folder could
// not be locked (with the reason); nothing was built or downloaded.
platform::Message BuildLockRefusal(const BuildLock& lock, const std::filesystem::path& folder, bool korean);

}  // namespace plclink
