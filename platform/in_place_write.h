#pragma once
// New bytes written into a regular file itself, over its old ones, for where the file cannot be
// replaced by a new one (a folder that takes no new files, a file with other names): the studio's
// saves (file_write.h) and aq71's outputs. A failure gives the old bytes back.
//
// Only system calls and no allocation: aq71 also writes its listing this way from a signal
// handler. aq71 links no library of the studio; it compiles this file into its own.

#include <sys/types.h>

#include <string_view>

namespace platform {

// The step of an in-place write that failed.
enum class InPlaceStep { read, write, flush };

// Writes `bytes` over the regular file open for reading and writing at `fd`, whose length is
// `oldSize`. A length beyond the file-size limit (ulimit -f) fails first (EFBIG). The old bytes
// that the new ones cover are read first (into memory mapped for them); room beyond the old end
// is reserved where the filesystem can (fallocate, which leaves the length as it is); the new
// bytes are written over the old ones without cutting anything and flushed, and only then is the
// file cut to its new length (and, with `flush`, flushed again). Any failure before the cut
// writes the old bytes back and cuts the file to its old length, whose room was never given up:
// the file is then the old one again, not a shortened or mixed one. A failure of the last flush
// leaves the new file whole. The road is not atomic: a write that is killed, or a failing disk,
// can leave the file part old, part new.
// True on success; else false, errno the reason and *failed (when given) the step that failed.
bool WriteOverOldBytes(int fd, off_t oldSize, std::string_view bytes, bool flush, InPlaceStep* failed = nullptr);

}  // namespace platform
