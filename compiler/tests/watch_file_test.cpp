/*
 * Tests the watch file format and the commands that save and load it beside a program. The format
 * tests build bytes by hand: an 8-byte magic, a little-endian 16-bit count, then for each entry a
 * 16-bit character count, the label bytes, and the address, mask and kind as 16-bit values. The
 * reader tests check that a refused file leaves the caller's list exactly as it was. The command
 * tests work in a temporary folder and read the messages back from a RecordingMessageSink.
 * SaveWatchFile returns false on success, while LoadWatchFile returns true on success.
 */
#include "compiler/watch_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "compiler/studio_state.h"
#include "platform/file_read.h"
#include "platform/file_write.h"
#include "platform/message_box.h"
#include "platform/tests/hang_guard_support.h"

using namespace compiler;
namespace fs = std::filesystem;

namespace {

// A byte of 0x80 or above is a lead byte that takes the next byte with it, so these four bytes
// count as two characters.
const std::string kKo2 = "\xB0\xA1\xC7\xD1";  // two Korean characters in CP949

// The entries hold edge values: an empty label, -1, and both 16-bit extremes. Slot 2's mask is
// left at its default.
WatchList SampleList() {
  WatchList list;
  list.WatchCount = 3;
  list.WatchName[0] = "P0:1  " + kKo2;
  list.WatchAddr[0] = 0x0120;
  list.WatchMask[0] = 2;
  list.WatchKind[0] = 1;
  list.WatchName[1] = "";
  list.WatchAddr[1] = -1;
  list.WatchMask[1] = -32768;
  list.WatchKind[1] = 4;
  list.WatchName[2] = "C12";
  list.WatchAddr[2] = 32767;
  list.WatchKind[2] = 2;
  return list;
}

}  // namespace

TEST(WatchFileFormat, EmptyListAndKoreanLabelLayout) {
  WatchList empty;
  // An empty list is just the magic and a zero count, 10 bytes in all.
  EXPECT_EQ(EncodeWatchFile(empty), std::string("WATCH200\0\0", 10));

  WatchList one;
  one.WatchCount = 1;
  one.WatchName[0] = "P0:1  " + kKo2;
  one.WatchAddr[0] = 0x0102;
  one.WatchMask[0] = -2;
  one.WatchKind[0] = 1;
  std::string bytes = EncodeWatchFile(one);
  // 28 = 8 magic + 2 count + 2 length + 10 label bytes + 6 for the three numbers. The length field
  // holds 8 characters: six ASCII plus two double-byte.
  ASSERT_EQ(bytes.size(), 28u);
  EXPECT_EQ(bytes.substr(8, 4), std::string("\x01\x00\x08\x00", 4));
  EXPECT_EQ(bytes.substr(12, 10), "P0:1  " + kKo2);
  // Little-endian: 0x0102 is written 02 01, -2 is FE FF, and 1 is 01 00.
  EXPECT_EQ(bytes.substr(22), std::string("\x02\x01\xFE\xFF\x01\x00", 6));

  // Reading an empty list sets the count and leaves every slot alone.
  WatchList list = SampleList();
  ASSERT_TRUE(DecodeWatchFile(EncodeWatchFile(empty), list));
  EXPECT_EQ(list.WatchCount, 0);
  EXPECT_EQ(list.WatchName[0], "P0:1  " + kKo2);
}

// Decoding writes only the slots below the count, and encoding reads only those, so slot 5
// survives and the re-encoded bytes match.
TEST(WatchFileFormat, RoundTripKeepsSlotsBeyondTheCount) {
  WatchList original = SampleList();
  std::string bytes = EncodeWatchFile(original);
  WatchList list;
  list.WatchName[5] = "kept";
  list.WatchAddr[5] = 9;
  ASSERT_TRUE(DecodeWatchFile(bytes, list));
  EXPECT_EQ(list.WatchCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.WatchName[i], original.WatchName[i]);
    EXPECT_EQ(list.WatchAddr[i], original.WatchAddr[i]);
    EXPECT_EQ(list.WatchMask[i], original.WatchMask[i]);
    EXPECT_EQ(list.WatchKind[i], original.WatchKind[i]);
  }
  EXPECT_EQ(list.WatchName[5], "kept");
  EXPECT_EQ(list.WatchAddr[5], 9);
  EXPECT_EQ(EncodeWatchFile(list), bytes);

  WatchList full;
  full.WatchCount = 31;
  for (int i = 0; i < 31; ++i) full.WatchName[i] = "M" + std::to_string(i) + ":0";
  WatchList back;
  ASSERT_TRUE(DecodeWatchFile(EncodeWatchFile(full), back));
  EXPECT_EQ(back.WatchCount, 31);
  EXPECT_EQ(back.WatchName[30], "M30:0");
}

TEST(WatchFileFormat, ReaderRefusesBadCountsLengthsAndShortFiles) {
  const std::string good = EncodeWatchFile(SampleList());
  // Decoding works on a copy and moves it in only on success, so every refusal must leave count,
  // names and addresses as they were.
  auto refused = [](const std::string& bytes) {
    WatchList list = SampleList();
    list.WatchName[10] = "x";
    WatchList before = list;
    bool ok = DecodeWatchFile(bytes, list);
    EXPECT_EQ(list.WatchCount, before.WatchCount);
    EXPECT_EQ(list.WatchName, before.WatchName);
    EXPECT_EQ(list.WatchAddr, before.WatchAddr);
    return !ok;
  };
  std::string w = good;
  w.replace(1, 7, "XXXXXXX");
  WatchList list;
  EXPECT_TRUE(DecodeWatchFile(w, list));  // only the "W" is checked
  w[0] = 'w';
  EXPECT_TRUE(refused(w));
  w = good;
  // 32 is one more than the number of slots.
  w[8] = 32;
  EXPECT_TRUE(refused(w));
  // The count reads as -1.
  w[8] = '\xFF';
  w[9] = '\xFF';
  EXPECT_TRUE(refused(w));
  w = good;
  w[10] = '\xFF';  // first label length -1
  w[11] = '\xFF';
  EXPECT_TRUE(refused(w));
  // A label that ends on a lead byte at the end of the file.
  WatchList lone;
  lone.WatchCount = 1;
  lone.WatchName[0] = "A";
  // 13 bytes keeps magic, count, length 1 and the single label byte. Turning that byte into a lead
  // byte asks for a second byte that the file lacks.
  std::string cut = EncodeWatchFile(lone).substr(0, 13);
  cut[12] = '\xB0';
  EXPECT_TRUE(refused(cut));
  // Every read reports a short file, so each strict prefix of a good file is refused.
  for (std::size_t n = 0; n < good.size(); ++n) EXPECT_TRUE(refused(good.substr(0, n))) << n;
}

TEST(WatchFileFormat, WriterClipsWhatTheReaderCouldNotTakeBack) {
  WatchList list;
  list.WatchCount = 40;
  // 0x1F is 31.
  EXPECT_EQ(EncodeWatchFile(list).substr(8, 2), std::string("\x1F\x00", 2));
  list.WatchCount = 1;
  list.WatchName[0] = "AB\xB0";  // a lone lead byte at the end is dropped
  std::string bytes = EncodeWatchFile(list);
  // The length field counts the two whole characters, and the dangling 0xB0 is not written.
  EXPECT_EQ(bytes.substr(10, 4), std::string("\x02\x00"
                                             "AB",
                                             4));
  WatchList back;
  ASSERT_TRUE(DecodeWatchFile(bytes, back));
  EXPECT_EQ(back.WatchName[0], "AB");
}

TEST(WatchFileCommands, SaveAndLoadBesideTheProgram) {
  std::string pattern = (fs::temp_directory_path() / "zqv-watch-XXXXXX").string();
  fs::path dir = mkdtemp(pattern.data());
  platform::RecordingMessageSink sink;
  auto studio = std::make_unique<Studio>();
  studio->messages = &sink;
  studio->shell.CurFilePath = (dir / "prog.qsl").string();
  studio->watch = SampleList();

  // prog.qsl gets the companion prog.wch, and the bytes written are the encoder's output.
  EXPECT_FALSE(SaveWatchFile(*studio, studio->shell.CurFilePath));
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(dir / "prog.wch", bytes));
  EXPECT_EQ(bytes, EncodeWatchFile(SampleList()));

  studio->watch = WatchList{};
  ASSERT_TRUE(LoadWatchFile(*studio, studio->shell.CurFilePath));
  EXPECT_EQ(studio->watch.WatchCount, 3);
  EXPECT_EQ(studio->watch.WatchName[0], SampleList().WatchName[0]);
  EXPECT_TRUE(sink.shown.empty());

  const std::string wch = (dir / "bad.wch").string();
  // Only the first byte of the magic is checked, and 'X' fails it, so this is a format error
  // rather than an open error.
  ASSERT_TRUE(platform::WriteFileAtomically(wch, "XATCH200"));
  studio->shell.CurFilePath = (dir / "bad.qsl").string();
  for (bool korean : {false, true}) {
    studio->shell.KoreanMenu = korean;
    EXPECT_FALSE(LoadWatchFile(*studio, studio->shell.CurFilePath));
    EXPECT_EQ(sink.shown.back().text, (korean ? "읽어들일 수 없는 형식의 파일입니다." : "File Format Error :") + wch);
    EXPECT_EQ(sink.shown.back().caption, "Korvane Studio Error !");
  }
  // Both refused loads left the list that was loaded earlier.
  EXPECT_EQ(studio->watch.WatchCount, 3);

  studio->shell.KoreanMenu = false;
  studio->shell.CurFilePath = (dir / "none.qsl").string();
  EXPECT_FALSE(LoadWatchFile(*studio, studio->shell.CurFilePath));
  // The message names the .wch path that was missing, not the program path.
  EXPECT_EQ(sink.shown.back().text, "File Open Error :" + (dir / "none.wch").string());

  // A folder in place of the watch file makes the write fail. Because the path exists, the quiet
  // case for an empty list in a folder that takes no new file does not apply.
  fs::create_directory(dir / "blocked.wch");
  studio->shell.CurFilePath = (dir / "blocked.qsl").string();
  studio->shell.KoreanMenu = true;
  EXPECT_TRUE(SaveWatchFile(*studio, studio->shell.CurFilePath));
  EXPECT_EQ(sink.shown.back().text, "파일 세이브도중 에러가 발생했습니다. " + (dir / "blocked.wch").string());
  fs::remove_all(dir);
}

// The fixed seed gives the same 4000 cases each run. Even iterations truncate the file and odd
// ones flip one to four bits. Whatever is accepted must have a count in range and must survive a
// second round trip.
TEST(WatchFileFuzz, DamagedFilesAreRefusedOrReadWithoutHarm) {
  const std::string good = EncodeWatchFile(SampleList());
  std::mt19937 rng(99);
  for (int i = 0; i < 4000; ++i) {
    std::string bytes = good;
    if (i % 2 == 0) {
      bytes.resize(rng() % (bytes.size() + 1));
    } else {
      for (int k = 1 + rng() % 4; k > 0; --k) bytes[rng() % bytes.size()] ^= static_cast<char>(1u << (rng() % 8));
    }
    WatchList list;
    if (DecodeWatchFile(bytes, list)) {
      ASSERT_GE(list.WatchCount, 0);
      ASSERT_LE(list.WatchCount, kWatchSlots);
      WatchList again;
      ASSERT_TRUE(DecodeWatchFile(EncodeWatchFile(list), again));
    }
  }
}

// The largest watch file there can be (31 entries whose labels have 32,767 double-byte
// characters) is read; a larger one, a sparse file of 64 GiB beside the program included, is
// refused at once with the open error, without being read, and the watch list stays as it was.
TEST(WatchFileCommands, AFileLargerThanAnyWatchListIsRefusedAtOnce) {
  std::string pattern = (fs::temp_directory_path() / "zqv-watch-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  const std::string program = (dir / "prog.qsl").string(), wch = (dir / "prog.wch").string();
  WatchList largest;
  largest.WatchCount = kWatchSlots;
  std::string label;
  // 32767 is the largest count the length field holds, so each label is 65534 bytes. The encoded
  // file then has exactly the reader's size limit: 8 + 2 + 31 × (2 + 65534 + 6).
  for (int i = 0; i < 32767; ++i) label += "\xB0\xA1";
  for (auto& name : largest.WatchName) name = label;
  const std::string bytes = EncodeWatchFile(largest);
  ASSERT_TRUE(platform::WriteFileAtomically(wch, bytes));
  std::string overran;
  const int status = hang_guard::RunInChild(
      [&] {
        platform::RecordingMessageSink sink;
        auto studio = std::make_unique<Studio>();
        studio->messages = &sink;
        CHILD_CHECK(LoadWatchFile(*studio, program));
        CHILD_CHECK(studio->watch.WatchCount == kWatchSlots && studio->watch.WatchName[30] == label);
        studio->watch = SampleList();
        // The first size is one byte over the limit. The second is 64 GiB, which truncate makes as
        // a sparse file. Both must fail on size alone.
        for (const off_t size : {static_cast<off_t>(bytes.size() + 1), off_t{64} << 30}) {
          CHILD_CHECK(truncate(wch.c_str(), size) == 0);
          CHILD_CHECK(!LoadWatchFile(*studio, program));
          // The sink is cleared after each size, so exactly one open error must come from each
          // load.
          CHILD_CHECK(sink.shown.size() == 1 && sink.shown.back().text == "File Open Error :" + wch);
          CHILD_CHECK(studio->watch.WatchCount == 3 && studio->watch.WatchName[0] == SampleList().WatchName[0]);
          sink.shown.clear();
        }
        return 0;
      },
      &overran);
  EXPECT_TRUE(ordinary_user::EndedWell(status)) << hang_guard::Ending(status, overran);
  fs::remove_all(dir);
}
