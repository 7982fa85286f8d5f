// The application every widget test program makes (platform/tests/qt_test_app.*), tried in the
// lowest of those programs.
#include "platform/tests/qt_test_app.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/tests/temp_dir_support.h"

namespace {

TEST(QtTestApp, MakesTheApplication) { EXPECT_EQ(&TestApp(), QCoreApplication::instance()); }

// A test program run without a session's runtime folder leaves nothing in the temporary folder.
TEST(QtTestApp, LeavesNothingInTheTemporaryFolder) {
  test_support::TempDir tmp("qt-tmp");
  // Made before the fork: the child of a program with threads allocates nothing.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string filter = "--gtest_filter=QtTestApp.MakesTheApplication";
  std::vector<std::string> variables = {"TMPDIR=" + tmp.path.string()};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("TMPDIR=", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0) variables.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0) _exit(126);
    execve(self.c_str(), argv, envp.data());
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path)) ADD_FAILURE() << "left: " << entry.path();
}

}  // namespace
