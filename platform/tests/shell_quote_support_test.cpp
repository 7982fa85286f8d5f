// Words quoted for the shell come back from it as they were.
#include "platform/tests/shell_quote_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Runs printf '%s' on the quoted word through /bin/sh, so the shell's own parsing undoes the
// quoting. The output is read in 256-byte pieces until fread gives 0, and it is empty when popen
// fails.
std::string Echoed(const std::string& word) {
  std::string out;
  if (std::FILE* p = popen(("printf '%s' " + test_support::ShellQuoted(word)).c_str(), "r")) {
    char buf[256];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(ShellQuoted, AWordComesBackAsItWasWhateverItHolds) {
  for (const std::string word :
       {"/opt/my zqv", "/root/it's", "a\"b", "$HOME", "`id`", "a\\nb", "x;y&z|w", "*", "line\nbreak", "''", ""})
    EXPECT_EQ(Echoed(word), word);
}

}  // namespace
