/*
 * Pins down how the tip file is split and loaded: CR LF and LF line ends, the ten-hyphen
 * separator, empty tips, the 31-slot table, the wrapping of Next and Previous, a missing file, the
 * shipped file, random input and the size cap. The size tests grow the file with truncate inside a
 * child process, so an oversized read is judged by the child's exit status.
 */
#include "shell/tip_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/tests/hang_guard_support.h"

namespace shell {
namespace {

TEST(TipFile, LinesAndSeparators) {
  TipTexts t = ParseTipFile("A\r\nB\r\n----------\r\nC\r\n");
  // Every line gains CR LF CR LF. The separator starts tip 1, and TipCount holds the last index
  // used, not the number of tips.
  EXPECT_EQ(t.TipText[0], "A\r\n\r\nB\r\n\r\n");
  EXPECT_EQ(t.TipText[1], "C\r\n\r\n");
  EXPECT_EQ(t.TipCount, 1);
  // LF-only lines and a last line without an end read the same.
  TipTexts u = ParseTipFile("A\nB\n----------\nC");
  EXPECT_EQ(u.TipText, t.TipText);
}

TEST(TipFile, SeparatorIsTenHyphensAtTheStart) {
  // Nine hyphens are text. Twelve hyphens, or ten followed by a title, separate tips. A leading
  // space makes the line text again.
  TipTexts t = ParseTipFile("---------\nx\n------------\ny\n---------- Title\nz\n -----------\n");
  EXPECT_EQ(t.TipText[0], "---------\r\n\r\nx\r\n\r\n");
  EXPECT_EQ(t.TipText[1], "y\r\n\r\n");
  EXPECT_EQ(t.TipText[2], "z\r\n\r\n -----------\r\n\r\n");
  EXPECT_EQ(t.TipCount, 2);
}

TEST(TipFile, EmptyLinesBelongToTheTipAndATrailingSeparatorLeavesAnEmptyTip) {
  TipTexts t = ParseTipFile("A\n\nB\n----------\n");
  EXPECT_EQ(t.TipText[0], "A\r\n\r\n\r\n\r\nB\r\n\r\n");
  // The trailing separator moves on to index 1 but no line follows it, so that tip stays empty
  // while TipCount still says 1.
  EXPECT_EQ(t.TipText[1], "");
  EXPECT_EQ(t.TipCount, 1);
  // With no separator TipCount is 0, meaning one tip at index 0.
  EXPECT_EQ(ParseTipFile("only\n").TipCount, 0);
}

TEST(TipFile, AtMost31Tips) {
  std::string file;
  for (int i = 0; i <= 40; ++i) file += "tip " + std::to_string(i) + "\n----------\n";
  TipTexts t = ParseTipFile(file);
  // The file holds 41 tips and 41 separators. Tips past index 30 are dropped, and TipCount is held
  // at 30, the table's last slot.
  EXPECT_EQ(t.TipCount, 30);
  EXPECT_EQ(t.TipText[30], "tip 30\r\n\r\n");
  TipState s{t, 30};
  // Next past 30 wraps to 0, and Previous below 0 wraps back to 30.
  s.Next();
  EXPECT_EQ(s.TipIndex, 0);
  s.Previous();
  EXPECT_EQ(s.TipIndex, 30);
}

TEST(TipFile, NextAndPreviousWrap) {
  TipState s{ParseTipFile("A\nB\n----------\nC\n")};
  s.TipIndex = 1;
  s.Next();
  EXPECT_EQ(s.TipIndex, 0);
  s.Previous();
  EXPECT_EQ(s.TipIndex, 1);
  EXPECT_EQ(s.Shown(), "C\r\n\r\n");
  // Three tips, started at second 07: tip 7 is empty, Next goes to tip 0.
  TipState three{ParseTipFile("a\n----------\nb\n----------\nc\n")};
  // FirstTipIndex(7) is 7. That is past TipCount 2 but inside the 31-slot table, so Shown gives
  // the empty slot; Next then wraps because 8 > 2.
  three.TipIndex = FirstTipIndex(7);
  EXPECT_EQ(three.Shown(), "");
  three.Next();
  EXPECT_EQ(three.TipIndex, 0);
}

TEST(TipFile, LoadReportsAMissingFileAndKeepsTheOldTips) {
  auto dir = std::filesystem::temp_directory_path() / ("tips_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  TipTexts tips = ParseTipFile("old\n");
  platform::RecordingMessageSink sink;
  // Failure returns true and shows exactly one message. With koreanMenu false the English text is
  // shown.
  EXPECT_TRUE(LoadTipFile(dir, tips, sink, false));
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].caption, "Korvane Studio Error !");
  EXPECT_EQ(sink.shown[0].text, "Tip Text File Open Error !!!");
  EXPECT_EQ(tips.TipText[0], "old\r\n\r\n");
  { std::ofstream(dir / "tip.txt", std::ios::binary) << "new\r\n"; }
  // A readable file returns false and replaces the tips. No message is added, even with koreanMenu
  // set.
  EXPECT_FALSE(LoadTipFile(dir, tips, sink, true));
  EXPECT_EQ(tips.TipText[0], "new\r\n\r\n");
  EXPECT_EQ(sink.shown.size(), 1u);
  std::filesystem::remove_all(dir);
}

TEST(TipFile, ShippedTipFileHasAboutTenKoreanTips) {
  std::string bytes;
  std::ifstream in(std::filesystem::path(ZQV_BUILD_SOURCE_DIR) / "runtime" / "tip.txt", std::ios::binary);
  ASSERT_TRUE(in);
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  TipTexts t = ParseTipFile(bytes);
  EXPECT_GE(t.TipCount, 8);
  // TipCount is an index, so the loop includes it.
  for (int i = 0; i <= t.TipCount; ++i) {
    EXPECT_FALSE(t.TipText[i].empty()) << i;
    EXPECT_TRUE(platform::AnsiToUtf8(t.TipText[i]).has_value()) << i;  // valid CP949
  }
}

TEST(TipFile, RandomInputKeepsTheLimits) {
  // The fixed seed gives the same 300 random files on every run.
  std::mt19937 rng(15);
  const std::string pieces[] = {"----------", "-", "\n", "\r\n", "\r", "x", "\xB0\xA1", "\xFF", ""};
  for (int round = 0; round < 300; ++round) {
    std::string file;
    int n = static_cast<int>(rng() % 200);
    for (int i = 0; i < n; ++i) file += pieces[rng() % std::size(pieces)];
    TipTexts t = ParseTipFile(file);
    ASSERT_GE(t.TipCount, 0);
    ASSERT_LE(t.TipCount, 30);
    // The slots past TipCount must stay empty, so no dropped or stray text is left behind them.
    for (int i = t.TipCount + 1; i < kMaxTips; ++i) ASSERT_TRUE(t.TipText[i].empty());
    // Half of the file is parsed as well, cut perhaps inside a CR LF pair or a two-byte character.
    // Only the absence of a crash is checked.
    ParseTipFile(std::string_view(file).substr(0, file.size() / 2));
  }
}

// The tip file is read up to many times the shipped one's size; a larger one, a sparse file of
// 64 GiB included, gets the open error at once and the old tips stay.
TEST(TipFile, AFileFarLargerThanTheShippedOneIsRefusedAtOnce) {
  // The cap must stay at least sixteen times the shipped file's size, so the shipped tips fit
  // within it.
  EXPECT_LE(std::filesystem::file_size(std::filesystem::path(ZQV_BUILD_SOURCE_DIR) / "runtime" / "tip.txt") * 16,
            kLargestTipFile);
  const auto dir = std::filesystem::temp_directory_path() / ("tips_large_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string bytes = "large\r\n";
  // Exactly kLargestTipFile bytes: the first line, then hyphens up to the end, which form one
  // separator line.
  bytes.resize(kLargestTipFile, '-');
  { std::ofstream(dir / "tip.txt", std::ios::binary) << bytes; }
  std::string overran;
  const int status = hang_guard::RunInChild(
      [&] {
        TipTexts tips = ParseTipFile("old\n");
        platform::RecordingMessageSink sink;
        // A file of exactly the cap is still read: no message is shown, tip 0 is replaced and the
        // hyphens only start tip 1.
        CHILD_CHECK(!LoadTipFile(dir, tips, sink, false) && tips.TipText[0] == "large\r\n\r\n" && sink.shown.empty());
        tips = ParseTipFile("old\n");
        for (const off_t size : {static_cast<off_t>(kLargestTipFile + 1), off_t{64} << 30}) {
          CHILD_CHECK(truncate((dir / "tip.txt").c_str(), size) == 0);
          // Both one byte over and 64 GiB must give the open error and keep the old tip, within
          // the time the hang guard allows.
          CHILD_CHECK(LoadTipFile(dir, tips, sink, false));
          CHILD_CHECK(sink.shown.size() == 1 && sink.shown.back().text == "Tip Text File Open Error !!!");
          CHILD_CHECK(tips.TipText[0] == "old\r\n\r\n");
          sink.shown.clear();
        }
        return 0;
      },
      &overran);
  EXPECT_TRUE(ordinary_user::EndedWell(status)) << hang_guard::Ending(status, overran);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace shell
