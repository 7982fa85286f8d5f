// Every model code builds a ladder that uses every instruction family with the real batch,
// aq71 and zqlink, into a HEX file and image of the promised shape, and the image runs.

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "ladder_builder_support.h"
#include "link/hex_image.h"
#include "platform/tests/shell_quote_support.h"
#include "runtime_support.h"

using namespace runtime_test;
using namespace ladder_test;
using plclink::AutoOutcome;

namespace {

// A contact, eight "-" links in columns 1 to 8, and the box in brackets in column 9. That column
// is where an assembler error puts the cursor in AnAssemblerErrorLandsOnItsCell.
std::vector<std::string> BoxRow(const std::string& contact, const std::string& box) {
  std::vector<std::string> row{contact};
  for (int c = 1; c <= 8; ++c) row.push_back("-");
  row.push_back("[" + box + "]");
  return row;
}

// Contacts, edges, NOT, compares, coils, set/reset, master control, steps, timers,
// counters, data, arithmetic, logic, rotate, shift, conversion, display, jumps and a
// subroutine. Instructions that wait on hardware stand behind M9:7, which stays off.
int FamilyLadder(compiler::ProgramDocument& doc) {
  // `r` is the next free row. Each Rung or SetRow takes one, so the end rung lands right after the
  // last one and the returned value is the count of rows before it.
  int r = 0;
  Rung(doc, r++, {"P0:0"}, "M0:0");
  Rung(doc, r++, {"P0:1", "/P0:2", "^M1:0", "%M1:1", "!"}, "M0:1");
  Rung(doc, r++, {"D>=,D0,10", "<>,D1,D2", "=,D4,5"}, "M0:2");
  Rung(doc, r++, {"T0", "C0", "S1:2"}, "M0:3");
  SetRow(doc, r++, BoxRow("P0:4", "SETOUT M0:4"));
  SetRow(doc, r++, BoxRow("P0:5", "RSTOUT M0:4"));
  SetRow(doc, r++, BoxRow("P0:6", "MCS 0"));
  Rung(doc, r++, {"P0:7"}, "M0:5");
  SetRow(doc, r++, BoxRow("P0:0", "MCSCLR 0"));
  SetRow(doc, r++, BoxRow("P0:1", "STEPSET S1, 2"));
  SetRow(doc, r++, BoxRow("P0:2", "STEPOUT S2, 1"));
  SetRow(doc, r++, BoxRow("P0:0", "TON T0, 10"));
  SetRow(doc, r++, BoxRow("P0:1", "TOFF T1, D3"));
  SetRow(doc, r++, BoxRow("P0:2", "TAON T2, 5"));
  SetRow(doc, r++, BoxRow("P0:3", "TAOFF T3, 5"));
  // A counter spans two rows: this one holds the box in braces in column 9, and the next holds
  // only a contact and links up to that column.
  std::vector<std::string> counter{"P0:4", "-", "-", "-", "-", "-", "-", "-", "-", "{CTU C0, 5}"};
  SetRow(doc, r++, counter);
  SetRow(doc, r++, {"P0:5", "-", "-", "-", "-", "-", "-", "-", "-"});
  counter.back() = "{CTD C1, D5}";
  SetRow(doc, r++, counter);
  SetRow(doc, r++, {"P0:6", "-", "-", "-", "-", "-", "-", "-", "-"});
  // GOTO LBL1 jumps over WINC D9, which the simulation expects to stay 0, while WINC D8 runs on
  // every scan as the count the subroutine is compared with.
  for (const char* box :
       {"WMOV D0, D1",      "DWMOV D0, D6",    "FMOV 0, D10, 4",   "WXCHG D1, D2",     "WINC D8",
        "WADD D0, 1, D2",   "WSUB D0, D1, D3", "WMUL D0, 3, D12",  "WDIV D12, 2, D14", "DWADD D0, D2, D16",
        "WAND D0, D1, D18", "WOR D0, D1, D19", "BXOR M0, M1, M2",  "WROL D20",         "DWRCR D20",
        "WSHL D10, D12",    "BSHR M2, 3",      "WBCD D0, D21",     "WBIN D21, D22",    "SEG D0, G0",
        "DECO D0, D23",     "ENCO D23, D24",   "DIST D0, D25, 4",  "LCDCLS",           "STRING CH0, ABC",
        "HEX D0, CH4",      "ASC D0, CH8, 5",  "DASC D0, CH16, 8", "GOTO LBL1",        "WINC D9",
        "LABEL LBL1",       "CALLS SUB1"})
    SetRow(doc, r++, BoxRow("F0:1", box));
  for (const char* box :
       {"OUTOFF", "DPSET P2, 3, 0", "KEYSCAN P0, 4, P2, 4, D26", "THIN P2:3, D27", "HCNTCLR", "RSOUT D0"})
    SetRow(doc, r++, BoxRow("M9:7", box));
  // Rows after ENDMAIN form the subroutine that CALLS SUB1 reaches; its WINC D29 counts how often
  // it ran.
  SetRow(doc, r++, BoxRow("F0:1", "ENDMAIN"));
  SetRow(doc, r++, BoxRow("F0:1", "SBRT SUB1"));
  SetRow(doc, r++, BoxRow("F0:1", "WINC D29"));
  EndRung(doc, r);
  return r;
}

// Intel HEX of type 00 only, addresses from 0 without gaps, ended by a count-0 record.
void ExpectPlainHex(const std::string& hex) {
  // Each record is ":CCAAAATT…" followed by a two-digit checksum, so 11 characters is the shortest
  // one. The count is at 1–2, the address at 3–6 and the type at 7–8. The checksum is not checked.
  std::istringstream in(hex);
  std::string line;
  unsigned next = 0;
  bool ended = false;
  while (std::getline(in, line)) {
    // Records may end in CRLF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ASSERT_FALSE(ended) << "text after the end record";
    ASSERT_GE(line.size(), 11u) << line;
    const unsigned count = std::stoul(line.substr(1, 2), nullptr, 16);
    const unsigned address = std::stoul(line.substr(3, 4), nullptr, 16);
    const unsigned type = std::stoul(line.substr(7, 2), nullptr, 16);
    // A count-0 record ends the file whatever its type or address says.
    if (count == 0) {
      ended = true;
      continue;
    }
    EXPECT_EQ(type, 0u) << line;
    // The address field has only 16 bits, so the running total is masked. After records of 16
    // bytes at 0x0000 and 0x0010, `next` is 0x20, and a total of 0x10000 would compare with
    // 0x0000.
    EXPECT_EQ(address, next & 0xFFFF) << line;
    next += count;
  }
  EXPECT_TRUE(ended);
}

// Writes the program to program.bin in `folder` and disassembles it as raw AVR code. Stderr is
// merged into the text, so a failing avr-objdump shows its own message. The result is empty when
// popen fails.
std::string Disassemble(const std::vector<uint8_t>& program, const std::filesystem::path& folder) {
  const auto bin = folder / "program.bin";
  std::FILE* f = std::fopen(bin.c_str(), "wb");
  std::fwrite(program.data(), 1, program.size(), f);
  std::fclose(f);
  const std::string command = "avr-objdump -D -b binary -m avr:51 " + test_support::ShellQuoted(bin) + " 2>&1";
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The parameter is the model code stored in Setup.PlcModel.
class EveryModel : public ::testing::TestWithParam<int> {};

TEST_P(EveryModel, BuildsEveryInstructionFamilyIntoAnImageThatRuns) {
  {
    const int model = GetParam();
    BuiltStudio b;
    b.studio->doc.Setup.PlcModel = int16_t(model);
    InputsOnP0P1(*b.studio);
    FamilyLadder(b.studio->doc);
    // On failure, the first message the build showed explains why.
    ASSERT_EQ(b.Build(), AutoOutcome::ImageReady) << (b.sink.shown.empty() ? "" : b.sink.shown[0].text);
    EXPECT_TRUE(b.sink.shown.empty());
    EXPECT_TRUE(b.studio->build.CompileInfo);
    ExpectPlainHex(b.ReadOutput("ZQOUT.HEX"));

    const std::vector<uint8_t> program = b.Program();
    ASSERT_GT(program.size(), 64u);
    EXPECT_EQ(program.size() % 2, 0u);
    // The image is whole AVR words of two bytes, and RomSize counts exactly the program.
    EXPECT_EQ(int(program.size()), b.studio->build.RomSize);
    const std::string image = b.ReadOutput("ZQVREM.$$$");
    // Without a source upload, the two bytes after the program in ZQVREM.$$$ are 0xFF 0xFF. With
    // an upload, they hold the archive's length (see SourceUploadAppendsTheArchiveOfTheBackup).
    EXPECT_EQ(image.substr(program.size()), "\xFF\xFF");

    // Models above 9 assemble ZQCORE2, the others ZQCORE3. The listing must not mention "__Pos"
    // and must report no errors; a failure shows its last 400 characters.
    const std::string listing = b.ReadOutput(model > 9 ? "ZQCORE2.LST" : "ZQCORE3.LST");
    EXPECT_EQ(listing.find("__Pos"), std::string::npos);
    EXPECT_TRUE(std::regex_search(listing, std::regex(R"(Errors:\s+0\b)")))
        << listing.substr(listing.size() > 400 ? listing.size() - 400 : 0);

    const std::string code = Disassemble(program, b.folder);
    EXPECT_NE(code.find("jmp"), std::string::npos) << code.substr(0, 400);
    EXPECT_EQ(code.find("????"), std::string::npos);
    EXPECT_EQ(code.find(".word"), std::string::npos);

    zqvsim::AvrMachine m;
    ASSERT_TRUE(m.Load(program)) << m.Error();
    // Three scans with P0:0 off leave M0:0 off. Port 0, bit 0 then turns P0:0 on, and two more
    // scans bring M0:0 on through the first rung.
    ASSERT_TRUE(m.RunScans(3)) << m.Error();
    EXPECT_FALSE(BitOf(m, "M0:0", model));
    m.SetInput(0, 0, true);
    ASSERT_TRUE(m.RunScans(2)) << m.Error();
    EXPECT_TRUE(BitOf(m, "M0:0", model));
    EXPECT_EQ(WordOf(m, "D", 29, model), WordOf(m, "D", 8, model));  // the subroutine ran each scan
    EXPECT_EQ(WordOf(m, "D", 9, model), 0);                          // jumped over
    // STRING CH0, ABC put 'A' at the start of the CH area.
    EXPECT_EQ(m.ReadDevice(uint32_t(MapStart("CH", model))), 'A');
  }
}

// The HEX file holds at most 64 KiB of program: 688 rows of ten contacts and a coil fit (the
// user guide gives these figures), one row more does not, and then the linker's reason stands
// under the message.
TEST_P(EveryModel, HoldsAProgramOf64KiBAndTellsWhyALargerOneIsNotBuilt) {
  const int model = GetParam();
  const std::vector<std::string> tenContacts{"P0:0", "P0:1", "P0:2", "P0:3", "P0:4",
                                             "P0:5", "P0:6", "P0:7", "P1:0", "P1:1"};
  // 688 rows must build, and 689 must fail at the linker.
  for (int rows : {688, 689}) {
    SCOPED_TRACE(rows);
    BuiltStudio b;
    b.studio->doc.Setup.PlcModel = int16_t(model);
    InputsOnP0P1(*b.studio);
    for (int r = 0; r < rows; ++r) Rung(b.studio->doc, r, tenContacts, "P2:0");
    EndRung(b.studio->doc, rows);
    ::testing::internal::CaptureStderr();  // the batch's lines still reach the terminal
    const AutoOutcome outcome = b.Build();
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    if (rows == 688) {
      ASSERT_EQ(outcome, AutoOutcome::ImageReady) << (b.sink.shown.empty() ? "" : b.sink.shown[0].text);
      // 786 + 688 × 94 = 65458 bytes, under 65536; a 689th row would make 65552, so the code would
      // reach 0x10000.
      EXPECT_EQ(b.studio->build.RomSize, 786 + 688 * 94);
      EXPECT_TRUE(b.sink.shown.empty());
      continue;
    }
    EXPECT_EQ(outcome, AutoOutcome::BatchFailed);  // the batch passes on the linker's status
    EXPECT_FALSE(b.studio->build.CompileInfo);
    ASSERT_EQ(b.sink.shown.size(), 1u);
    const std::string core = model > 9 ? "ZQCORE2" : "ZQCORE3";
    const std::string reason = "zqlink: error: module \"" + core + "\" (" + core +
                               ".r71): code at 0x10000 lies beyond the 64 KiB an Intel HEX image without "
                               "address records can hold";
    // The message has the ZQOUT.HEX header, a blank line, the linker's reason and its summary,
    // each separated by CRLF.
    EXPECT_EQ(b.sink.shown[0].text,
              "Assemble Code Error : ZQOUT.HEX\r\n\r\n" + reason + "\r\nzqlink: 1 error(s), no output written");
    EXPECT_NE(terminal.find(reason), std::string::npos) << terminal;
  }
}

// 10 is the only code above 9, so it alone builds ZQCORE2.
INSTANTIATE_TEST_SUITE_P(Models, EveryModel, ::testing::Values(1, 2, 3, 4, 5, 10));

// The user's labels M_Q and M_1 are spelled like labels the library's macros use inside
// themselves: the user's jump and call still reach the user's labels. The written library is
// printable text.
TEST(BuildModels, UserLabelsSpelledLikeTheLibrarysOwn) {
  BuiltStudio b;
  compiler::ProgramDocument& doc = b.studio->doc;
  doc.Setup.PlcModel = 1;
  InputsOnP0P1(*b.studio);
  int r = 0;
  // GOTO M_Q jumps over WINC D9, and CALLS M_1 runs WINC D10 once per scan alongside WINC D8.
  for (const char* box : {"GOTO M_Q", "WINC D9", "LABEL M_Q", "WINC D8", "CALLS M_1", "ENDMAIN", "SBRT M_1", "WINC D10"})
    SetRow(doc, r++, BoxRow("F0:1", box));
  EndRung(doc, r);
  ASSERT_EQ(b.Build(), AutoOutcome::ImageReady) << (b.sink.shown.empty() ? "" : b.sink.shown[0].text);
  const std::string library = b.ReadOutput("ZQ3MAC.INC");
  ASSERT_FALSE(library.empty());
  for (size_t i = 0; i < library.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(library[i]);
    // Every byte must be 0x20 or above, CR or LF; a tab fails, while bytes of 0x80 and above pass.
    ASSERT_TRUE(c >= 0x20 || c == '\r' || c == '\n') << "byte " << int(c) << " at " << i;
  }
  zqvsim::AvrMachine m;
  ASSERT_TRUE(m.Load(b.Program())) << m.Error();
  ASSERT_TRUE(m.RunScans(3)) << m.Error();
  EXPECT_EQ(WordOf(m, "D", 9, 1), 0);  // jumped over
  // Three scans raise D8 at least to 3.
  EXPECT_GE(WordOf(m, "D", 8, 1), 3);
  EXPECT_EQ(WordOf(m, "D", 10, 1), WordOf(m, "D", 8, 1));  // the subroutine ran each scan
}

TEST(BuildModels, AnAssemblerErrorLandsOnItsCell) {
  BuiltStudio b;
  b.studio->doc.Setup.PlcModel = 2;  // D words 0 to 31 only
  Rung(b.studio->doc, 0, {"P0:0"}, "M0:0");
  SetRow(b.studio->doc, 1, BoxRow("P0:1", "WMOV D0, D99"));
  EndRung(b.studio->doc, 2);
  b.studio->build.RomSize = 77;
  EXPECT_EQ(b.Build(), AutoOutcome::ListingError);
  // The batch ends with aq71's status: no image of this program was made.
  EXPECT_FALSE(b.studio->build.CompileInfo);
  // The cursor lands on the failing box's cell: column 9 of row 1, where BoxRow put it.
  EXPECT_EQ(b.studio->doc.CurCol, 9);
  EXPECT_EQ(b.studio->doc.CurRow, 1);
  ASSERT_EQ(b.sink.shown.size(), 1u);
  EXPECT_EQ(b.sink.shown[0].caption, "Korvane Studio COMPILE ERROR !");
  // The message quotes the failing line, followed by a space and CRLF.
  EXPECT_NE(b.sink.shown[0].text.find("WMOV D0, D99 \r\n"), std::string::npos) << b.sink.shown[0].text;
  EXPECT_FALSE(std::filesystem::exists(b.folder / "ZQOUT.HEX"));
}

TEST(BuildModels, SourceUploadAppendsTheArchiveOfTheBackup) {
  BuiltStudio b;
  b.studio->doc.Setup.UploadFlag = true;
  b.studio->doc.Setup.UploadOpt = 1;
  Rung(b.studio->doc, 0, {"P0:0"}, "M0:0");
  EndRung(b.studio->doc, 1);
  ASSERT_EQ(b.Build(), AutoOutcome::ImageReady) << (b.sink.shown.empty() ? "" : b.sink.shown[0].text);
  const std::string zip = b.ReadOutput("UPFILE.ZIP");
  ASSERT_FALSE(zip.empty());
  const std::vector<uint8_t> program = b.Program();
  const std::string image = b.ReadOutput("ZQVREM.$$$");
  // The two bytes after the program give the archive's length, low byte first; an archive of 300
  // bytes gives 0x2C, 0x01.
  const size_t z = uint8_t(image[program.size()]) | (uint8_t(image[program.size() + 1]) << 8);
  EXPECT_EQ(z, zip.size());
  EXPECT_EQ(image.substr(program.size() + 2, z), zip);
  // RomSize counts the program and the archive, plus one byte when the archive is odd: a program
  // of 1000 bytes and an archive of 301 give 1302. The two length bytes are not counted.
  EXPECT_EQ(b.studio->build.RomSize, int32_t(program.size() + z + (z % 2)));
  // The archive unpacks to the backup of the program.
  const std::string command =
      "cd " + test_support::ShellQuoted(b.folder) + " && unzip -p UPFILE.ZIP 'QSKLBK.$$$' > unzipped.bin";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(b.ReadOutput("unzipped.bin"), b.ReadOutput("QSKLBK.$$$"));
}

}  // namespace
