/*
 * Gives the shell's tests whole-file reads and writes, a one-rung program file and a key-by-key
 * comparison of two maps. MakeProgram fills a studio of its own, points that studio's current path
 * into the temporary folder and writes it with the compiler's program writer, so the caller's
 * studio and window are not touched. Differences first walks the first map for changed or dropped
 * keys, then the second map for added ones.
 */
#include "shell/tests/shell_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "compiler/program_file.h"
#include "compiler/studio_state.h"

namespace shell_test {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string MakeProgram(const TempDir& dir, const std::string& name, const std::string& text,
                        platform::MessageSink& sink) {
  // A studio separate from the one under test; it is freed when MakeProgram returns, after the
  // file is written.
  auto other = std::make_unique<compiler::Studio>();
  other->messages = &sink;
  other->doc.CellType[0][0] = compiler::kContactNO;
  other->doc.CellText[0][0] = text;
  other->doc.CellType[9][1] = compiler::kBox;
  other->doc.CellText[9][1] = "END";
  other->shell.CurFilePath = dir / name;
  // The test expects false from the writer; a true result marks the test failed, but the path is
  // still returned.
  EXPECT_FALSE(compiler::WriteProgramFile(*other));
  return dir / name;
}

std::vector<std::string> Differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b) {
  std::vector<std::string> lines;
  for (const auto& [key, value] : a) {
    auto it = b.find(key);
    if (it == b.end())
      lines.push_back(key + ": " + value + " -> (none)");
    else if (it->second != value)
      lines.push_back(key + ": " + value + " -> " + it->second);
  }
  // Keys only in b are reported last, so a key present in both maps gives one line. Example:
  // a={X:1}, b={X:2,Y:3} gives "X: 1 -> 2", then "Y: (none) -> 3".
  for (const auto& [key, value] : b)
    if (!a.count(key)) lines.push_back(key + ": (none) -> " + value);
  return lines;
}

}  // namespace shell_test
