#pragma once
// One build at a time in a studio folder. Two studios may work in one folder (two modules on
// one bench, started from one place); a build takes the folder alone, from the writing of its
// inputs and the removal of the last build's outputs to the last read of its image, so that
// no other studio replaces or reads its files meanwhile. The lock is an advisory lock (flock)
// on a descriptor of the folder itself (platform::FolderLock).

#include <filesystem>

#include "platform/folder_lock.h"
#include "platform/message_box.h"

namespace plclink {

// Taken without waiting; see platform::FolderLock.
using BuildLock = platform::FolderLock;

// The message of a lock not taken: another build is running in `folder`, or the folder could
// not be locked (with the reason); nothing was built or downloaded.
platform::Message BuildLockRefusal(const BuildLock& lock, const std::filesystem::path& folder, bool korean);

}  // namespace plclink
