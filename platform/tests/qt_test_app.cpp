#include "platform/tests/qt_test_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/tests/temp_dir_support.h"

namespace {

std::unique_ptr<QApplication> made;
// Qt's runtime folder when the session names none (XDG_RUNTIME_DIR): left to itself, Qt makes
// /tmp/runtime-<user> and leaves it there; the test program's own goes with the application.
std::unique_ptr<test_support::TempDir> runtimeFolder;

class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { TestApp(); }
  void TearDown() override {
    made.reset();
    if (runtimeFolder) {
      unsetenv("XDG_RUNTIME_DIR");
      runtimeFolder.reset();
    }
  }
};

[[maybe_unused]] ::testing::Environment* const qtAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace

QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "zqv_widget_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) {
    if (!std::getenv("XDG_RUNTIME_DIR")) {
      runtimeFolder = std::make_unique<test_support::TempDir>("runtime");
      setenv("XDG_RUNTIME_DIR", runtimeFolder->path.c_str(), 1);
    }
    made = std::make_unique<QApplication>(argc, argv);
  }
  return *qobject_cast<QApplication*>(QCoreApplication::instance());
}
