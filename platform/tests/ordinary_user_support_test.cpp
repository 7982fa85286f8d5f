// The helpers that run test code as an ordinary user.
#include "platform/tests/ordinary_user_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/tests/temp_dir_support.h"

namespace fs = std::filesystem;

namespace {

// A program built in a clone that only its owner enters (a clone in /root, or in a home of
// mode 700) runs as the ordinary user from its copy in the test's own folder.
TEST(OrdinaryUser, ABuiltProgramRunsFromItsCopyWhereverTheCloneLies) {
  test_support::TempDir clone("clone");  // mode 700, as /root
  fs::create_directory(clone.path / "bin");
  const fs::path program = clone.path / "bin" / "true";
  fs::copy_file("/bin/true", program);
  test_support::TempDir work("work");
  fs::permissions(work.path, fs::perms(0755));

  const fs::path copy = ordinary_user::CopyProgram(program, work.path);
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(copy.parent_path(), work.path);
  const std::string path = copy.string();
  const int status = ordinary_user::Run([&] {
    execl(path.c_str(), "true", static_cast<char*>(nullptr));
    std::perror(path.c_str());
    return 1;
  });
  EXPECT_TRUE(ordinary_user::EndedWell(status)) << ordinary_user::Ending(status);

  if (geteuid() == 0) {  // an ordinary user running the tests reaches their own folders
    EXPECT_FALSE(ordinary_user::CanReach(program));
    fs::permissions(work.path, fs::perms(0700));
    EXPECT_TRUE(ordinary_user::CopyProgram(program, work.path).empty()) << "a copy the user cannot reach";
  }
}

}  // namespace
