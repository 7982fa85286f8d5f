/*
 * Builds the refusal for a BuildLock that was not taken: a busy folder, or a lock error with its
 * strerror reason. Both end with the nothing-built line.
 */
#include "link/build_lock.h"

#include <cstring>

#include "link/build_texts.h"

namespace plclink {

platform::Message BuildLockRefusal(const BuildLock& lock, const std::filesystem::path& folder, bool korean) {
  namespace t = build_text;
  std::string text = lock.Busy() ? t::kFolderBusy.Pick(korean) + folder.string()
                                 : t::kFolderNotLocked.Pick(korean) + "(" + std::strerror(lock.Error()) + ") : " +
                                       folder.string();
  return {t::kCaptionError, text + t::kNothingBuilt.Pick(korean), platform::MsgIcon::Information};
}

}  // namespace plclink
