#pragma once
// Test code that must run as an ordinary user: root may write every file, so checks of what a
// user may not write run in a child process that has dropped root's rights for those of
// "nobody". Run by an ordinary user, the child keeps the caller's own ids.

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace ordinary_user {

constexpr uid_t kId = 65534;  // uid and gid of "nobody"

// Makes `path` belong to the user that Run runs as; true when that worked (or was not needed).
inline bool Give(const std::filesystem::path& path) { return geteuid() != 0 || chown(path.c_str(), kId, kId) == 0; }

// In a child process: drops root's rights for the ordinary user's; false when that failed. A
// process that is not root keeps its own ids. Allocates nothing (safe in a child of a process
// with threads).
inline bool Become() {
  return geteuid() != 0 ||
         (setgroups(0, nullptr) == 0 && setresgid(kId, kId, kId) == 0 && setresuid(kId, kId, kId) == 0);
}

// True when the ordinary user may pass through every folder from / down to `path` (a program
// of the build may lie in a clone under /root or a home of mode 700, which nobody else enters).
inline bool CanReach(const std::filesystem::path& path) {
  if (geteuid() != 0) return true;  // the tests' own user runs the child
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return false;
  for (std::filesystem::path folder = absolute.parent_path();; folder = folder.parent_path()) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) return false;
    const bool passes = st.st_uid == kId   ? (st.st_mode & S_IXUSR) != 0
                        : st.st_gid == kId ? (st.st_mode & S_IXGRP) != 0
                                           : (st.st_mode & S_IXOTH) != 0;
    if (!passes) return false;
    if (folder == folder.parent_path()) return true;
  }
}

// A copy of the built `program` that the ordinary user can start, in `folder` (one of the
// test's own, which that user can reach), readable and executable by all; the test's clean-up
// of `folder` removes it. The build's own libraries are static, so the program file is all it
// needs beside the system's libraries. Empty when the copy cannot be made or reached.
inline std::filesystem::path CopyProgram(const std::filesystem::path& program, const std::filesystem::path& folder) {
  const std::filesystem::path copy = folder / program.filename();
  std::error_code ec;
  std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec || chmod(copy.c_str(), 0755) != 0 || !CanReach(copy)) return {};
  return copy;
}

// Runs `body` in a child process as an ordinary user and returns how the child ended, as
// waitpid tells it. The body reports a failed check on stderr (CHILD_CHECK) and returns a
// code other than 0.
inline int Run(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!Become()) _exit(100);
    const int code = body();
    std::fflush(nullptr);
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// How a child ended, for a failure message.
inline std::string Ending(int status) {
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return "exit code " + std::to_string(WEXITSTATUS(status));
}

inline bool EndedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

}  // namespace ordinary_user

#define CHILD_CHECK(cond)                                             \
  do {                                                                \
    if (!(cond)) {                                                    \
      std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      return 1;                                                       \
    }                                                                 \
  } while (0)
