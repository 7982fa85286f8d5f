/*
 * Checks small table-driven pieces of the shell without a window: the side panel's monitor-only
 * notices, the mnemonic file picked per function key and PLC model, how that file is read, the
 * toolbar's index-to-command table, and the copying of the option check boxes into the PLC setup.
 * The oversized mnemonic reads run in a child process under the hang guard.
 */
#include "shell/side_panel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/tests/hang_guard_support.h"
#include "shell/mnemonic.h"
#include "shell/options.h"
#include "shell/toolbar.h"

#include <filesystem>
#include <fstream>

namespace shell {
namespace {

TEST(SidePanel, NoticesWhileNotMonitoring) {
  // The bool picks Korean. English is one line, while Korean is split over two lines at the same
  // x.
  auto en = DumpNotice(false);
  ASSERT_EQ(en.size(), 1u);
  EXPECT_EQ(en[0].x, 100);
  EXPECT_EQ(en[0].y, 600);
  EXPECT_EQ(en[0].text, "You can use at Monitering State !");
  auto ko = DumpNotice(true);
  ASSERT_EQ(ko.size(), 2u);
  EXPECT_EQ(ko[0].x, 800);
  EXPECT_EQ(ko[0].y, 600);
  EXPECT_EQ(ko[0].text, "모니터링 상태에서만");
  EXPECT_EQ(ko[1].x, 800);
  EXPECT_EQ(ko[1].y, 1000);
  EXPECT_EQ(ko[1].text, "  사용 가능합니다.");
  for (bool k : {false, true}) {
    auto w = WatchNotice(k);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].x, 300);
    EXPECT_EQ(w[0].y, 600);
    EXPECT_EQ(w[0].text, k ? "모니터링 상태에서만 사용가능합니다." : "You can use at Monitering State !");
  }
}

TEST(Mnemonic, FilesByKeyAndModel) {
  // F8 gives the same file for model 10. F9 and F10 switch by model: 10 gives the ZQCORE2 files,
  // and 4 and 1 give the ZQCORE3 ones.
  EXPECT_EQ(MnemonicFileOf(MnemonicKey::F8, 10), "QS2OUT.$$$");
  EXPECT_EQ(MnemonicFileOf(MnemonicKey::F9, 10), "ZQCORE2.LST");
  EXPECT_EQ(MnemonicFileOf(MnemonicKey::F9, 4), "ZQCORE3.LST");
  EXPECT_EQ(MnemonicFileOf(MnemonicKey::F10, 10), "ZQCORE2.S71");
  EXPECT_EQ(MnemonicFileOf(MnemonicKey::F10, 1), "ZQCORE3.S71");
  // Only the exact name Untitled.qsl, with its case and no folder in front, turns the mnemonic
  // keys off.
  EXPECT_TRUE(MnemonicKeysIgnored("Untitled.qsl"));
  EXPECT_FALSE(MnemonicKeysIgnored("untitled.qsl"));
  EXPECT_FALSE(MnemonicKeysIgnored("/home/a/Untitled.qsl"));
  EXPECT_FALSE(MnemonicKeysIgnored("Untitle"));
}

TEST(Mnemonic, TextIsCp949AndAMissingOrOversizedFileIsEmpty) {
  auto dir = std::filesystem::temp_directory_path() / ("mnemonic_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "ZQCORE3.LST", std::ios::binary) << "; \xB0\xA1\r\nLDI\r\n"; }
  // The two stored bytes come back as their UTF-8 form, so the text is converted from CP949; the
  // CR LF ends are kept.
  EXPECT_EQ(MnemonicText(dir, "ZQCORE3.LST"), "; 가\r\nLDI\r\n");
  // A file that does not exist reads as empty text.
  EXPECT_EQ(MnemonicText(dir, "QS2OUT.$$$"), "");
  std::filesystem::create_directories(dir / "ZQCORE2.LST");  // a folder is no file
  EXPECT_EQ(MnemonicText(dir, "ZQCORE2.LST"), "");
  // A file larger than the view shows, a sparse one of 64 GiB included, shows nothing, at once.
  std::string overran;
  // RunInChild runs the reads in a child process. The parent judges only the child's exit status
  // and the overran text.
  const int status = hang_guard::RunInChild(
      [&] {
        for (const off_t size : {static_cast<off_t>(kLargestMnemonicFile + 1), off_t{64} << 30}) {
          // truncate grows the file without writing data, so a 64 GiB file needs no disk space. A
          // size of one byte over the limit must be refused as well.
          CHILD_CHECK(truncate((dir / "ZQCORE3.LST").c_str(), size) == 0);
          CHILD_CHECK(MnemonicText(dir, "ZQCORE3.LST").empty());
        }
        return 0;
      },
      &overran);
  EXPECT_TRUE(ordinary_user::EndedWell(status)) << hang_guard::Ending(status, overran);
  std::filesystem::remove_all(dir);
}

TEST(Toolbar, DispatchTable) {
  for (int sep : {1, 5, 7, 11, 13, 18}) EXPECT_EQ(ToolbarCommandOf(sep), ToolbarCommand::None) << sep;
  // Index 10 is the button at array position 9, which is checked below.
  EXPECT_EQ(ToolbarCommandOf(10), ToolbarCommand::BlockPasteInsert);
  EXPECT_EQ(ToolbarCommandOf(2), ToolbarCommand::New);
  EXPECT_EQ(ToolbarCommandOf(17), ToolbarCommand::Monitor);
  EXPECT_EQ(ToolbarCommandOf(0), ToolbarCommand::None);
  EXPECT_EQ(ToolbarCommandOf(19), ToolbarCommand::None);
  int actions = 0;
  // Counts the entries that carry a command; exactly twelve of the table's entries do.
  for (const auto& b : kToolbarButtons) actions += b.command != ToolbarCommand::None;
  EXPECT_EQ(actions, 12);
  // Each action button carries its tool tip; separators carry none.
  EXPECT_EQ(kToolbarButtons[9].command, ToolbarCommand::BlockPasteInsert);
  EXPECT_EQ(kToolbarButtons[13].command, ToolbarCommand::Auto);
  for (const auto& b : kToolbarButtons) EXPECT_EQ(b.toolTip == nullptr, b.command == ToolbarCommand::None) << b.index;
}

TEST(Options, CloseCopiesTheBoxesAndTellsAChange) {
  compiler::PlcSetup s;
  s.UploadOpt = 1;
  s.ClearKeepOpt = 2;  // not 1: shown unchecked
  s.Scan25Opt = 0;
  OptionBoxes b = OptionBoxesOf(s);
  // Only the value 1 ticks a box: UploadOpt 1 shows checked, while ClearKeepOpt 2 shows unchecked.
  EXPECT_TRUE(b.upload);
  EXPECT_FALSE(b.clearKeep);
  b.upload = false;
  b.scan25 = true;
  // Each box is written back as 0 or 1, and its flag follows it. The call returns true because at
  // least one value changed.
  EXPECT_TRUE(ApplyOptionBoxes(b, s));
  EXPECT_EQ(s.UploadOpt, 0);
  EXPECT_FALSE(s.UploadFlag);
  EXPECT_EQ(s.ClearKeepOpt, 0);
  EXPECT_FALSE(s.ClearKeepFlag);
  EXPECT_EQ(s.Scan25Opt, 1);
  // Applying the same boxes a second time changes nothing, so the call returns false.
  EXPECT_FALSE(ApplyOptionBoxes(b, s));
  b.clearKeep = true;
  EXPECT_TRUE(ApplyOptionBoxes(b, s));
  // Ticking clear-keep sets ClearKeepFlag as well as the option.
  EXPECT_TRUE(s.ClearKeepFlag);
}

}  // namespace
}  // namespace shell
