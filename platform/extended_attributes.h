#pragma once
// A file's extended attributes as the system shows them to this process: its access list
// (system.posix_acl_access), a security label (security.*), the user's own (user.*) and
// whatever else the caller may see. The whole-file writer carries an old file's onto its
// replacement and compares the two, to tell whether the replacement carries everything the old
// file did.

#include <string>
#include <utility>
#include <vector>

namespace platform {

// Each attribute's name and value, sorted by name.
using ExtendedAttributes = std::vector<std::pair<std::string, std::string>>;

// Reads the attributes of the file `path` (a symbolic link itself, not what it leads to) or of
// the open file `fd`. A filesystem that keeps no attributes (listing them answers ENOTSUP)
// gives none, unless it shows an access list all the same: the attributes then cannot be known
// and the read fails with ENOTSUP. False (errno set) when they cannot be listed or read.
bool ReadExtendedAttributes(const std::string& path, ExtendedAttributes& attributes);
bool ReadExtendedAttributes(int fd, ExtendedAttributes& attributes);

// Gives the open file `to` the access list and the other extended attributes of the open file
// `from` (as libacl and libattr copy them: the attributes /etc/xattr.conf names to be skipped
// stay behind, and those the caller may not set). `fromName` and `toName` name the two files
// for nothing but the libraries' own reports. What was carried is for the caller to compare.
void CopyExtendedAttributes(int from, const std::string& fromName, int to, const std::string& toName);

// Whether the open folder `dir` has a default access list, which every new file made in it
// takes (the kernel applies it when the file is made). False also when that cannot be read.
bool HasDefaultAccessList(int dir);

}  // namespace platform
