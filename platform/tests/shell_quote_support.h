#pragma once
// A path or word as one word of a command line for /bin/sh (std::system, popen): the clone, the
// build and the temporary folder may lie under names with spaces, quote marks or '$'.

#include <string>

namespace test_support {

inline std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace test_support
