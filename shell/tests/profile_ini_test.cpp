/*
 * Tests ProfileFile, which reads and writes named keys in bracketed sections of a text settings
 * file, and ProfileBool, which turns a stored value into true or false. Reads fall back to the
 * caller's default when the file, section or key is absent. A write changes or adds a single line
 * and leaves every other byte of the file in place. The last two tests feed the file random bytes
 * and sizes at or beyond kLargestSettingsFile, and run the size checks through
 * hang_guard::RunInChild.
 */
#include "shell/profile_ini.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "platform/file_read.h"
#include "platform/tests/hang_guard_support.h"
#include "shell/tests/shell_test_support.h"

using namespace shell;
using shell_test::ReadFile;
using shell_test::TempDir;
using shell_test::WriteFile;

TEST(ProfileFile, MissingFileGivesDefaultsAndWritingCreatesIt) {
  TempDir dir;
  // The "sub" directory does not exist yet, so reads give their defaults and the first write
  // creates both directory and file, using LF line ends.
  ProfileFile ini(dir.path / "sub" / "ZQVSTUDIO.INI");
  EXPECT_EQ(ini.ReadInt("Setup", "Cunit", 80), 80);
  EXPECT_EQ(ini.ReadString("Font", "FontName", "x"), "x");
  EXPECT_FALSE(ini.HasKey("Setup", "Cunit"));
  ASSERT_TRUE(ini.WriteString("Setup", "Cunit", "90"));
  EXPECT_EQ(ReadFile(ini.Path()), "[Setup]\nCunit=90\n");
  EXPECT_EQ(ini.ReadInt("Setup", "Cunit", 80), 90);
}

TEST(ProfileFile, IntegerReadTakesTheLeadingNumber) {
  TempDir dir;
  // One key per parse case: digits then text, no digits, spaces around a sign, an empty value, and
  // a number too big for 16 bits; for that last one only "more than 32767" is checked.
  WriteFile(dir / "a.ini", "[Setup]\nA=105abc\nB=abc\nC=  -42 \nD=\nE=99999999999999999999999\n");
  ProfileFile ini(dir / "a.ini");
  EXPECT_EQ(ini.ReadInt("Setup", "A", 7), 105);
  // A key that exists but holds no leading number reads as 0, not as the default; only a missing
  // key gives 7.
  EXPECT_EQ(ini.ReadInt("Setup", "B", 7), 0);
  EXPECT_EQ(ini.ReadInt("Setup", "C", 7), -42);
  EXPECT_EQ(ini.ReadInt("Setup", "D", 7), 0);
  EXPECT_GT(ini.ReadInt("Setup", "E", 7), 32767);
  EXPECT_EQ(ini.ReadInt("Setup", "Missing", 7), 7);
}

TEST(ProfileFile, NamesIgnoreCaseAndTextIsTrimmed) {
  TempDir dir;
  // Section and key match regardless of case, the comment line and CRLF ends are skipped, and
  // spaces around key and value are trimmed.
  WriteFile(dir / "a.ini", "; comment\r\n[SETUP]\r\n koreanmenu =  True  \r\n[Font]\r\nFontName=굴림\r\n");
  ProfileFile ini(dir / "a.ini");
  EXPECT_EQ(ini.ReadString("Setup", "KoreanMenu", "False"), "True");
  EXPECT_EQ(ini.ReadString("font", "FONTNAME", ""), "굴림");
}

TEST(ProfileFile, WritingOneKeyKeepsEveryOtherLine) {
  TempDir dir;
  const std::string before =
      "; my settings\r\n[Screen]\r\nTop=1\r\nLeft=2\r\n\r\n[Setup]\r\nCunit=80\r\nx = y = "
      "z\r\n\r\n[LastOpen]\r\nFile1=a\r\n";
  WriteFile(dir / "a.ini", before);
  ProfileFile ini(dir / "a.ini");
  // The key line takes the spelling passed in ("CUNIT") while the section header keeps its own,
  // and CRLF ends and all other lines stay byte for byte.
  ASSERT_TRUE(ini.WriteString("setup", "CUNIT", "100"));
  EXPECT_EQ(ReadFile(ini.Path()),
            "; my settings\r\n[Screen]\r\nTop=1\r\nLeft=2\r\n\r\n[Setup]\r\nCUNIT=100\r\nx = y = "
            "z\r\n\r\n[LastOpen]\r\nFile1=a\r\n");
  // A new key goes to the end of its section, before the blank line; a new section at the end.
  ASSERT_TRUE(ini.WriteString("Screen", "Width", "14540"));
  ASSERT_TRUE(ini.WriteString("Font", "FontBold", "False"));
  EXPECT_EQ(
      ReadFile(ini.Path()),
      "; my settings\r\n[Screen]\r\nTop=1\r\nLeft=2\r\nWidth=14540\r\n\r\n[Setup]\r\nCUNIT=100\r\nx = y = z\r\n\r\n"
      "[LastOpen]\r\nFile1=a\r\n[Font]\r\nFontBold=False\r\n");
  // Only the first '=' splits a line, so "y = z" is the whole value.
  EXPECT_EQ(ini.ReadString("Setup", "x", ""), "y = z");
}

TEST(ProfileFile, LongValuesAndAmpersandsSurvive) {
  TempDir dir;
  ProfileFile ini(dir / "a.ini");
  // 100 'p' characters push the path past 120 characters, which the assert confirms before the '&'
  // and the length are round-tripped.
  std::string path = "/home/user/" + std::string(100, 'p') + "/R&D pump.qsl";
  ASSERT_GT(path.size(), 120u);
  ASSERT_TRUE(ini.WriteString("LastOpen", "File1", path));
  EXPECT_EQ(ini.ReadString("LastOpen", "File1", "none"), path);
}

TEST(ProfileFile, RefusesValuesThatWouldBreakTheFile) {
  TempDir dir;
  WriteFile(dir / "a.ini", "[A]\nk=1\n");
  ProfileFile ini(dir / "a.ini");
  // Each refused write carries a line break in the value, '=' in the key or ']' in the section,
  // and none of them touches the file.
  EXPECT_FALSE(ini.WriteString("A", "k", "two\nlines"));
  EXPECT_FALSE(ini.WriteString("A", "k=", "1"));
  EXPECT_FALSE(ini.WriteString("A]", "k", "1"));
  EXPECT_EQ(ReadFile(ini.Path()), "[A]\nk=1\n");
}

TEST(ProfileFile, FileWithoutFinalLineEndGetsOne) {
  TempDir dir;
  // "k=1" has no final newline, so appending "j=2" must first add one; the new section then
  // follows.
  WriteFile(dir / "a.ini", "[A]\nk=1");
  ProfileFile ini(dir / "a.ini");
  ASSERT_TRUE(ini.WriteString("A", "j", "2"));
  ASSERT_TRUE(ini.WriteString("B", "i", "3"));
  EXPECT_EQ(ReadFile(ini.Path()), "[A]\nk=1\nj=2\n[B]\ni=3\n");
}

TEST(ProfileFile, DuplicateKeysAndSectionsFirstWins) {
  TempDir dir;
  // Both reading and writing use the first k of the first [A]; the later k lines and the second
  // [A] stay as they were.
  WriteFile(dir / "a.ini", "[A]\nk=1\nk=2\n[A]\nk=3\n");
  ProfileFile ini(dir / "a.ini");
  EXPECT_EQ(ini.ReadInt("A", "k", 0), 1);
  ASSERT_TRUE(ini.WriteString("A", "k", "9"));
  EXPECT_EQ(ReadFile(ini.Path()), "[A]\nk=9\nk=2\n[A]\nk=3\n");
}

TEST(ProfileBool, TrueWordsAndNonZeroNumbers) {
  EXPECT_TRUE(ProfileBool("True"));
  EXPECT_TRUE(ProfileBool("true"));
  EXPECT_TRUE(ProfileBool(" TRUE "));
  EXPECT_TRUE(ProfileBool("1"));
  EXPECT_TRUE(ProfileBool("-1"));
  EXPECT_FALSE(ProfileBool("yes"));
  EXPECT_FALSE(ProfileBool("False"));
  EXPECT_FALSE(ProfileBool("0"));
  EXPECT_FALSE(ProfileBool(""));
  EXPECT_FALSE(ProfileBool("1x"));
  EXPECT_FALSE(ProfileBool("-"));
}

// Random and truncated files: reads never fail, a write keeps every key it did not touch.
TEST(ProfileFile, RandomFilesReadAndWriteSafely) {
  TempDir dir;
  // A fixed seed makes all 300 rounds the same on every run.
  std::mt19937 rng(1234);
  // INI punctuation, CR and LF, blanks, key letters and two high bytes give files with broken
  // headers, stray '=' and cut-off lines.
  const std::string alphabet = "[]=;#\r\n \tAbKkey0123456789-\x80\xff";
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    int len = int(rng() % 200);
    for (int i = 0; i < len; ++i) bytes += alphabet[rng() % alphabet.size()];
    WriteFile(dir / "r.ini", bytes);
    ProfileFile ini(dir / "r.ini");
    (void)ini.ReadInt("A", "k", 5);
    (void)ini.ReadString("b", "KEY", "d");
    std::string before = ini.ReadString("A", "key", "<none>");
    ASSERT_TRUE(ini.WriteString("Zq", "Value", "42"));
    EXPECT_EQ(ini.ReadInt("Zq", "Value", 0), 42) << round;
    if (before != "<none>") {
      // A section named Zq can only have been added, so key of A is untouched.
      EXPECT_EQ(ini.ReadString("A", "key", "<none>"), before) << round;
    }
  }
}

// A settings file as large as one may be is read and written. One byte larger, or a sparse file
// of 100 GiB, it reads as missing (every key its default) at once, and it is never written: a
// key written then fails and the file keeps its size and bytes. A write that would make a file
// larger than that fails as well and leaves it as it was.
TEST(ProfileFile, AFileLargerThanASettingsFileCanBeIsNeitherReadNorWritten) {
  TempDir dir;
  const std::filesystem::path path = dir / "ZQVSTUDIO.INI";
  std::string bytes = "[Setup]\nCunit=90\n;";
  // Padding after the ';' makes the tail one comment line and the file exactly
  // kLargestSettingsFile bytes.
  bytes.resize(kLargestSettingsFile, 'x');
  WriteFile(path, bytes);
  std::string overran;
  const int status = hang_guard::RunInChild(
      [&] {
        ProfileFile ini(path);
        CHILD_CHECK(ini.ReadInt("Setup", "Cunit", 80) == 90);
        // "91" is as long as "90", so the file stays at the limit and the write succeeds; "100"
        // adds a byte and must fail.
        CHILD_CHECK(ini.WriteString("Setup", "Cunit", "91") && ini.ReadInt("Setup", "Cunit", 80) == 91);
        CHILD_CHECK(!ini.WriteString("Setup", "Cunit", "100"));
        // Byte 15 is the '0' of "Cunit=90", so this gives the content expected after the single
        // write that succeeded.
        bytes[15] = '1';
        CHILD_CHECK(ReadFile(path) == bytes);
        // truncate makes the file one byte over the limit, then a 100 GiB file whose added space
        // holds no data.
        for (const off_t size : {static_cast<off_t>(kLargestSettingsFile + 1), off_t{100} << 30}) {
          CHILD_CHECK(truncate(path.c_str(), size) == 0);
          CHILD_CHECK(ini.ReadInt("Setup", "Cunit", 80) == 80 && !ini.HasKey("Setup", "Cunit"));
          CHILD_CHECK(!ini.WriteString("Setup", "Cunit", "95"));
          std::string start;
          // Only the first 64 bytes are read back, so the huge file is never read whole; they and
          // the size must be exactly as before the failed write.
          CHILD_CHECK(platform::ReadFileStart(path, start, 64) && start == bytes.substr(0, 64));
          CHILD_CHECK(std::filesystem::file_size(path) == static_cast<std::uintmax_t>(size));
        }
        return 0;
      },
      &overran);
  EXPECT_TRUE(ordinary_user::EndedWell(status)) << hang_guard::Ending(status, overran);
}
