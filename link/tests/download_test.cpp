// Program download, checksum and keep-area clear against the simulated module and
// scripted replies.
#include "link/download.h"
#include "link/checksum.h"
#include "link/module_commands.h"
#include "link/scripted_port.h"
#include "link/tests/sim_bench.h"

#include <sys/stat.h>

#include "platform/tests/hang_guard_support.h"

namespace plclink {
namespace {

using namespace plclink::testing;

// Runs a full download, then the checksum and a keep-area clear, for every listed model and
// firmware pair. Each runs in plain framing and, where the firmware is above 20, in extended
// framing as well. Every pass builds a fresh bench, so no link state carries over from the one
// before.
TEST(Download, EveryModelFirmwareAndFramingStoresTheImage) {
  struct Case {
    int model, firmware;
  } cases[] = {{1, 11}, {1, 12}, {1, 30}, {2, 120}, {3, 11}, {3, 30}, {4, 51}, {4, 60}, {5, 30}, {10, 150}};
  for (const auto& c : cases) {
    for (bool extended : {false, true}) {
      if (extended && c.firmware <= 20) continue;
      SCOPED_TRACE("model " + std::to_string(c.model) + " firmware " + std::to_string(c.firmware) +
                   (extended ? " extended" : ""));
      SimBench b(ProfileOf(c.model, c.firmware, extended));
      Bytes image = b.Image(1000);
      ASSERT_FALSE(DownloadProgram(*b.device, b.job)) << ::testing::PrintToString(b.Texts());
      // The module must hold the image plus the two bytes behind it: for the 1000-byte image,
      // romSize + 2 = 1002 bytes are compared.
      EXPECT_TRUE(b.ProgramEquals(image, b.job.romSize + 2));
      // Models 1 and 4 are exempt because whether they end in echo mode depends on their firmware;
      // every other model must have it set after the download.
      EXPECT_TRUE(b.link->DataEchoMode() || c.model == 1 || c.model == 4);
      EXPECT_TRUE(b.messages.shown.empty());
      // The empty last text shows the status line is cleared once the download ends, and the gauge
      // maximum is put back to zero.
      EXPECT_EQ(b.status.texts, (std::vector<std::string>{"Erasing...", "Downloading...", ""}));
      EXPECT_EQ(b.status.gaugeMax, 0);

      // The checksum and the keep-area clear follow.
      std::int32_t sum = -1;
      EXPECT_FALSE(VerifyChecksum(*b.device, b.job, &sum));
      // The size is reported in hexadecimal: 1000 bytes read as 3E8.
      EXPECT_EQ(b.status.texts.back(), "Size : 3E8 Byte");
      // A non-zero byte is planted at the start of the keep area so the clear can be seen to write
      // zero there.
      b.core.data()[b.core.KeepArea().first] = 0x5A;
      ClearKeepArea(*b.device, b.job.romSize);
      EXPECT_EQ(b.core.data()[b.core.KeepArea().first], 0);
      EXPECT_TRUE(b.messages.shown.empty()) << ::testing::PrintToString(b.Texts());
    }
  }
}

// Checks the exact bytes on the wire for each framing: a count word, high byte first, follows the
// two version exchanges and the erase command, and the block size and byte pairing differ by model
// and firmware.
TEST(Download, CountWordsAndByteOrderOnTheWire) {
  {
    SimBench b(ProfileOf(1, 12, false));
    b.Image(10);
    // The image file is replaced by four 0xFF bytes and romSize cut to match, so every byte sent,
    // padding included, must be 0xFF.
    WriteFile(b.job.Image(), {0xFF, 0xFF, 0xFF, 0xFF});
    b.job.romSize = 4;
    // Four bytes plus the two behind fit one 256-byte block, and this framing follows each byte
    // with 0xFF, so the block costs 512 wire bytes.
    ASSERT_FALSE(DownloadProgram(*b.device, b.job));
    Bytes sent = b.Sent();
    // two version exchanges, the erase command, count word 1, one block of 256 pairs
    ASSERT_EQ(sent.size(), 2u + 1 + 2 + 512);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 5), (Bytes{0xA3, 0xA3, 0xA1, 0x00, 0x01}));
    EXPECT_TRUE(std::all_of(sent.begin() + 5, sent.end(), [](std::uint8_t v) { return v == 0xFF; }));
  }
  {
    SimBench b(ProfileOf(1, 12, false));
    // 512 bytes plus the two behind make 514, which needs three 256-byte blocks: count word 3 and
    // 3 × 512 paired bytes after the 5-byte header.
    b.Image(512);
    ASSERT_FALSE(DownloadProgram(*b.device, b.job));
    Bytes sent = b.Sent();
    EXPECT_EQ(Bytes(sent.begin() + 3, sent.begin() + 5), (Bytes{0x00, 0x03}));
    EXPECT_EQ(sent.size(), 5u + 3 * 512);
  }
  {
    // For model 2 on firmware 120 the count is in two-byte words, 1000 / 2 = 500 = 0x01F4, and
    // exactly the 1000 image bytes follow unpaired, without the two bytes behind them.
    SimBench b(ProfileOf(2, 120, false));
    Bytes image = b.Image(1000);
    ASSERT_FALSE(DownloadProgram(*b.device, b.job));
    Bytes sent = b.Sent();
    EXPECT_EQ(Bytes(sent.begin() + 3, sent.begin() + 5), (Bytes{0x01, 0xF4}));
    EXPECT_EQ(Bytes(sent.begin() + 5, sent.end()), Bytes(image.begin(), image.begin() + 1000));
  }
  {
    // Firmware 11 on model 1 sends each block from its last offset down to its first, every byte
    // followed by 0xFF.
    SimBench b(ProfileOf(1, 11, false));
    Bytes image = b.Image(300);
    ASSERT_FALSE(DownloadProgram(*b.device, b.job));
    Bytes sent = b.Sent();
    EXPECT_EQ(sent[5], image[255]);  // offset 255 of block 0 goes first, then 0xFF
    EXPECT_EQ(sent[6], 0xFF);
    // Offset 200 comes 55 places after offset 255 and each place takes two wire bytes, so it lands
    // at 5 + 110 = 115.
    EXPECT_EQ(sent[5 + 2 * (255 - 200)], image[200]);
    EXPECT_TRUE(b.ProgramEquals(image, 302));
  }
  {
    // Model 10 sends unpaired 128-byte blocks: 256 + 2 = 258 bytes round up to three blocks, so
    // count word 3 and 384 data bytes.
    SimBench b(ProfileOf(10, 150, false));
    b.Image(256);
    ASSERT_FALSE(DownloadProgram(*b.device, b.job));
    Bytes sent = b.Sent();
    EXPECT_EQ(Bytes(sent.begin() + 3, sent.begin() + 5), (Bytes{0x00, 0x03}));
    EXPECT_EQ(sent.size(), 5u + 3 * 128);
  }
}

// Only romSize + 2 bytes are taken from the image file, so a file left longer than the current
// image does not spill into the module.
TEST(Download, StaleBytesOfALongerImageAreNotSent) {
  SimBench b(ProfileOf(10, 150, false));
  b.Image(200);
  // Both writes leave a 600-byte file; the second zeroes its first 12 bytes, so the two bytes just
  // past romSize (offsets 10 and 11) are zero and stand apart from the 0xFF of erased memory.
  WriteFile(b.job.Image(), Bytes(600, 0x77));
  WriteFile(b.job.Image(), [] {
    Bytes shorter(600, 0x77);
    std::fill(shorter.begin(), shorter.begin() + 12, 0x00);
    return shorter;
  }());
  b.job.romSize = 10;
  ASSERT_FALSE(DownloadProgram(*b.device, b.job));
  EXPECT_EQ(b.core.program()[11], 0x00);  // the two bytes behind the image travel
  EXPECT_EQ(b.core.program()[12], 0xFF);  // the rest of the block is erased
  EXPECT_EQ(b.core.program()[127], 0xFF);
}

// Each case must fail with exactly one message; where checked, nothing reaches the port, or at
// least no erase command, and program memory keeps its planted byte.
TEST(Download, RefusalsBeforeTheModuleIsErased) {
  {
    SimBench b(ProfileOf(10, 150, false));
    // No image was prepared for this job, and the download stops at the compile-info check without
    // writing to the port.
    EXPECT_TRUE(DownloadProgram(*b.device, b.job));
    EXPECT_EQ(b.Texts(), std::vector<std::string>{"No compile information ! Please (AUTO) Click !"});
    EXPECT_TRUE(b.link->DataEchoMode());
    EXPECT_TRUE(b.Sent().empty());
  }
  {
    SimBench b(ProfileOf(10, 150, false));
    b.Image(100);
    b.job.plcModel = 7;
    EXPECT_TRUE(DownloadProgram(*b.device, b.job));
    EXPECT_EQ(b.Texts(), std::vector<std::string>{"Unknown PLC model code : 7"});
    EXPECT_TRUE(b.Sent().empty());
  }
  {
    SimBench b(ProfileOf(10, 150, false));
    b.Image(100);
    b.core.program()[0] = 0x12;
    // The image is deleted after the bench was set up, so the refusal has to come before the
    // erase: the planted 0x12 survives and no 0xA1 appears on the wire.
    std::filesystem::remove(b.job.Image());
    EXPECT_TRUE(DownloadProgram(*b.device, b.job));
    EXPECT_EQ(b.Texts(), std::vector<std::string>{"File not found : ZQVREM.$$$"});
    EXPECT_EQ(b.core.program()[0], 0x12);  // not erased
    Bytes sent = b.Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0xA1), 0);
  }
  {
    // An image file that became a FIFO is refused at once, not waited for.
    SimBench b(ProfileOf(10, 150, false));
    b.Image(100);
    b.core.program()[0] = 0x12;
    std::filesystem::remove(b.job.Image());
    // The download runs in a child under the hang guard, so an open that blocked on the FIFO would
    // end the child instead of stalling the whole run; overran collects the guard's report for the
    // failure text.
    ASSERT_EQ(mkfifo(b.job.Image().c_str(), 0644), 0);
    std::string overran;
    const int status = hang_guard::RunInChild(
        [&] {
          CHILD_CHECK(DownloadProgram(*b.device, b.job));
          CHILD_CHECK(b.Texts() == std::vector<std::string>{"Open Error:ZQVREM.$$$"});
          CHILD_CHECK(b.core.program()[0] == 0x12);
          const Bytes sent = b.Sent();
          CHILD_CHECK(std::count(sent.begin(), sent.end(), 0xA1) == 0);
          return 0;
        },
        &overran);
    EXPECT_TRUE(ordinary_user::EndedWell(status)) << hang_guard::Ending(status, overran);
  }
  {
    SimBench b(ProfileOf(10, 150, false));
    b.Image(100);
    // A model-10 bench with the job set to model 4 fails the model check with the ZQV-C text.
    b.job.plcModel = 4;
    EXPECT_TRUE(DownloadProgram(*b.device, b.job));
    EXPECT_EQ(b.Texts(), std::vector<std::string>{"Device Mismatch ! This is not ZQV-C module !"});
  }
}

// The limit is 131072 bytes of program memory and counts the two bytes behind the image: 128 ×
// 1024 − 1 + 2 = 131073 is already one too many. Every listed model is refused the same way,
// before anything is sent or erased.
TEST(Download, AnImageLargerThanTheProgramMemoryIsRefusedBeforeAnythingIsSent) {
  for (int model : {1, 2, 3, 4, 5, 10}) {
    for (int length : {132 * 1024, 300 * 1024, 128 * 1024 - 1}) {
      SCOPED_TRACE("model " + std::to_string(model) + ", " + std::to_string(length) + " bytes");
      SimBench b(ProfileOf(model));
      b.Image(length);
      b.core.program()[0] = 0x12;
      EXPECT_TRUE(DownloadProgram(*b.device, b.job));
      EXPECT_EQ(b.Texts(), std::vector<std::string>{"The program does not fit the module ! Image : " +
                                                    std::to_string(length + 2) +
                                                    " Byte, Program memory : 131072 Byte !"});
      EXPECT_EQ(b.messages.shown.back().caption, "Korvane Studio Error !");
      EXPECT_TRUE(b.Sent().empty());
      EXPECT_EQ(b.core.program()[0], 0x12);
    }
  }
  SimBench b(ProfileOf(10));
  b.language.korean = true;
  b.Image(140000);
  EXPECT_TRUE(DownloadProgram(*b.device, b.job));
  EXPECT_EQ(b.Texts().back(), "프로그램이 모듈에 들어가지 않습니다 ! 이미지 : 140002 바이트, 프로그램 메모리 : 131072 바이트 !");
  // The largest image that fits is stored whole, with the marker behind it.
  b.language.korean = false;
  // 131070 + 2 = 131072 fills program memory exactly and is accepted.
  const Bytes image = b.Image(128 * 1024 - 2);
  ASSERT_FALSE(DownloadProgram(*b.device, b.job)) << b.Texts().back();
  EXPECT_TRUE(b.ProgramEquals(image, image.size()));
}

// Every fault injected into the erase command's exchange must end the download with one message
// under the caption ERROR !, an empty status text and a zero gauge, in plain and in extended
// framing.
TEST(Download, LinkFailuresEndInTheirMessagesAndClearTheStatus) {
  struct Case {
    const char* fault;
    bool extended;
    const char* message;
  } cases[] = {
      {"A1 none", false, "RS232C Time Out Error !!! Check Cable or Power "},
      {"A1 badack", false, "RS232C incorrect Out Error !!! Check Cable or Power "},
      {"A1 status 0xBB", false, "Writing Logic Fail !!! "},
      {"A1 status 0xBB", true, "Writing Logic Fail !!! "},
      {"A1 status 0x00", true, "RS232C incorrect Out Error !!! Check Cable or Power "},
      {"A1 blockack 2", false, "RS232C Time Out Error !!! Check Cable or Power "},
      {"A1 partial 1", true, "RS232C Time Out Error !!! Check Cable or Power "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    SimBench b(ProfileOf(10, 150, c.extended));
    b.Image(1000);
    b.core.AddFault(*zqvsim::ParseFault(c.fault, nullptr));
    EXPECT_TRUE(DownloadProgram(*b.device, b.job));
    EXPECT_EQ(b.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(b.messages.shown[0].caption, "ERROR !");
    EXPECT_EQ(b.status.texts.back(), "");
    EXPECT_EQ(b.status.gaugeValue, 0);
  }
}

// The gauge maximum is a quarter of the image plus 100, so the 1000-byte image gives 350, a value
// the gauge never reaches because it stops at a quarter of the bytes sent.
TEST(Download, GaugeGrowsByAQuarterPerByteUpToItsMaximum) {
  SimBench b(ProfileOf(1, 30, false));
  b.Image(1000);
  struct Spy : platform::StatusPort {
    void SetStatusText(const std::string&) override {}
    void SetGauge(int value, int maximum) override {
      // Calls with a zero maximum are ignored so the final reset does not hide the highest value
      // seen.
      if (maximum) {
        top = std::max(top, value);
        max = maximum;
      }
    }
    int top = 0, max = 0;
  };
  Spy spy;
  // A second Device over the bench's link sends the status to the spy instead of the bench's
  // recorder.
  Device device(*b.link, b.messages, spy, b.language);
  ASSERT_FALSE(DownloadProgram(device, b.job));
  EXPECT_EQ(spy.max, 1000 / 4 + 100);
  EXPECT_EQ(spy.top, 1000 / 4 + 6);  // four blocks of 256 bytes: 1024 / 4
}

// The first block drives the checksum on the simulated module through one fault after another on
// the same bench; the second scripts the exchange byte by byte on a bare link.
TEST(Checksum, RetriesCoalescedSumMismatchAndTimeOuts) {
  {
    SimBench b(ProfileOf(10, 150, false));
    b.Image(1000);
    ASSERT_FALSE(DownloadProgram(*b.device, b.job));
    b.core.AddFault(*zqvsim::ParseFault("A8 third", nullptr));
    // The "A8 third" fault still lets the check succeed.
    EXPECT_FALSE(VerifyChecksum(*b.device, b.job));
    b.core.AddFault(*zqvsim::ParseFault("A8 wrongsum", nullptr));
    std::int32_t sum = 0;
    EXPECT_TRUE(VerifyChecksum(*b.device, b.job, &sum));
    char expect[128];
    // The module's sum here is one above the PC's, and both are printed in hexadecimal.
    std::snprintf(expect, sizeof expect, "Check Sum UnMatch Error !!!  PC : %X  Korvane : %X", sum, sum + 1);
    EXPECT_EQ(b.Texts(), std::vector<std::string>{expect});
    b.core.AddFault(*zqvsim::ParseFault("A8 nosum", nullptr));
    EXPECT_TRUE(VerifyChecksum(*b.device, b.job));
    // A missing sum after a good acknowledgement gets its own prefix, and the status line keeps
    // "Compute CheckSum..." instead of being cleared.
    EXPECT_EQ(b.Texts().back(), "CheckSum Value Error : RS232C Time Out Error !!! Check Cable or Power ");
    EXPECT_EQ(b.status.texts.back(), "Compute CheckSum...");
    b.core.AddFault(*zqvsim::ParseFault("A8 none *3", nullptr));
    // Three missing answers in a row end in the plain time-out text.
    EXPECT_TRUE(VerifyChecksum(*b.device, b.job));
    EXPECT_EQ(b.Texts().back(), "RS232C Time Out Error !!! Check Cable or Power ");
    b.core.AddFault(*zqvsim::ParseFault("A8 badack", nullptr));
    EXPECT_TRUE(VerifyChecksum(*b.device, b.job));
    // The checksum exchange says "Incorrect" where the erase exchange says "incorrect Out".
    EXPECT_EQ(b.Texts().back(), "RS232C Incorrect Error !!! Check Cable or Power ");
  }
  {
    // Echo and sum in one read; an odd size counts whole words only.
    platform::RecordingMessageSink messages;
    platform::RecordingStatusPort status;
    // The factory fills port only when the device opens the port, so it must not be used before
    // OpenPort.
    ScriptedPort* port = nullptr;
    FixedPortChoice choice;
    FixedLanguage language;
    Link link(LinkConfig{}, choice, [&](int) {
      auto p = std::make_unique<ScriptedPort>();
      port = p.get();
      return p;
    });
    Device device(link, messages, status, language);
    device.OpenPort();
    TempFolder folder;
    // The five bytes add up to 0x01 + 0x02 + 0xFF + 0x10 + 0x20 = 0x132, the sum the script
    // answers with, while the size word sent is 5 / 2 = 2.
    WriteFile(folder.path / "ZQVREM.$$$", {0x01, 0x02, 0xFF, 0x10, 0x20});
    // The first reply echoes 0xA8 twice; the second returns the echoed size word and the two sum
    // bytes, high first, in one read.
    port->Then({0xA8}, {0xA8, 0xA8}).Then({0x00, 0x02}, {0x00, 0x02, 0x01, 0x32});
    DeviceJob job;
    job.folder = folder.path;
    job.romSize = 5;
    job.compileInfo = true;
    std::int32_t sum = 0;
    EXPECT_FALSE(VerifyChecksum(device, job, &sum));
    EXPECT_EQ(sum, 0x0132);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(port->errors.empty());
    EXPECT_EQ(status.texts.back(), "Size : 5 Byte");
  }
}

// After an unsupported answer only the command byte 0xA9 goes out; a missing answer has its own
// text; a bad answer after a good acknowledgement shows no further message, so the count stays at
// two.
TEST(KeepArea, UnsupportedAndTimeOut) {
  SimBench b(ProfileOf(10, 150, false));
  b.core.AddFault(*zqvsim::ParseFault("A9 unsupported", nullptr));
  ClearKeepArea(*b.device, 4);
  EXPECT_EQ(b.Texts(), std::vector<std::string>{"This Korvane module not support Clear Keep Area Function ! "});
  EXPECT_EQ(b.Sent(), Bytes{0xA9});  // no parameter word
  b.core.AddFault(*zqvsim::ParseFault("A9 none", nullptr));
  ClearKeepArea(*b.device, 4);
  EXPECT_EQ(b.Texts().back(), "RS232C Time Out Error or Not Support Clear Keep Function ! ");
  b.core.AddFault(*zqvsim::ParseFault("A9 partial 3", nullptr));  // the ack is fine, the answer is not
  ClearKeepArea(*b.device, 4);
  EXPECT_EQ(b.messages.shown.size(), 2u);
}

}  // namespace
}  // namespace plclink
