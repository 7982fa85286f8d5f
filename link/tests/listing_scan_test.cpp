/*
 * Checks the search of an assembler listing for a "__Pos" column-and-row marker, and the check of
 * a build's listing file. FindListingMarker gets a sample echo, edge rows, out-of-range markers
 * and random text, and must return the first usable marker with its cell and the lines around it.
 * CheckCompileListing reads the listing that ListingName picks for the model from the fixture
 * folder. It reports an outcome and the cell, and returns the error message for the caller to
 * show.
 */
#include "link/listing_scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "build_test_support.h"
#include "platform/tests/hang_guard_support.h"

using namespace plclink;
using build_test::StudioFixture;
using build_test::WriteFile;

namespace {

// The assembler's echo of a failing generated line, as it stands in a listing.
const std::string kEcho =
    "     12    00000040   LDI A,1\r\n"
    "        AN P0:1 ; __Pos 0003 0011\r\n"
    "-----------^\r\n"
    "\"qsklinc.$$$\",4  Error[13]: Undefined symbol\r\n"
    "        AN P0:2 ; __Pos 0004 0012\r\n";

// In the sample, "__Pos 0003 0011" gives column 3 and row 0x11 = 17 with topRow 15. The lines are
// the marker line cut before its semicolon, then the next two lines, each without its line end.
TEST(ListingScan, FindsTheFirstMarkerAndCutsTheLine) {
  auto m = FindListingMarker(kEcho);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->col, 3);
  EXPECT_EQ(m->row, 17);
  EXPECT_EQ(m->topRow, 15);
  EXPECT_EQ(m->lines[0], "        AN P0:1 ");
  EXPECT_EQ(m->lines[1], "-----------^");
  EXPECT_EQ(m->lines[2], "\"qsklinc.$$$\",4  Error[13]: Undefined symbol");

  // Rows 0 to 2 all give topRow 0, and with no line after the marker the following lines are
  // empty.
  for (int row : {0, 1, 2}) {
    char line[64];
    std::snprintf(line, sizeof line, " X ; __Pos 0000 %04X", row);
    auto r = FindListingMarker(line);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->topRow, 0);
    EXPECT_EQ(r->lines[1], "");  // nothing follows
  }
  // The lowercase "__pos" is not taken as a marker.
  EXPECT_FALSE(FindListingMarker("no marker here\r\n ; __pos 0001 0001\r\n"));
  // Fields read as far as they are hexadecimal.
  auto r = FindListingMarker(" X ; __Pos 0AZZ 1G");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->col, 10);
  EXPECT_EQ(r->row, 1);
}

// The column may be at most 10 and the row at most 1199: 000B is 11 and 04B0 is 1200, one past
// each, while 04AF is 1199. Markers at the very start of a line, or right after the semicolon, are
// not taken.
TEST(ListingScan, UnusableMarkersArePassedOver) {
  // Too close to the line start, column past the output, row past the grid.
  const std::string text =
      "__Pos 0001 0001\r\n;__Pos 0001 0001\r\n A ; __Pos 000B 0001\r\n"
      " A ; __Pos 0001 04B0\r\n A ; __Pos FFFF FFFF\r\n B ; __Pos 000A 04AF\r\n";
  auto m = FindListingMarker(text);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->col, 10);
  EXPECT_EQ(m->row, 1199);
  EXPECT_FALSE(FindListingMarker("__Pos 0001 0001"));
}

// Whatever the random mix, any marker found stays within the same limits; seed 7 keeps runs
// repeatable.
TEST(ListingScan, RandomTextIsSafe) {
  std::mt19937 rng(7);
  const std::string pieces[] = {"__Pos", " ", "0", "F", "\r\n", "\n", ";", "ZZ", "04B0", "000A"};
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    for (int k = rng() % 20; k > 0; --k) text += pieces[rng() % std::size(pieces)];
    auto m = FindListingMarker(text);
    if (m) {
      EXPECT_LE(m->col, 10);
      EXPECT_LE(m->row, 1199);
      EXPECT_GE(m->topRow, 0);
    }
  }
}

// Model 10 reads ZQCORE2.LST, so the ZQCORE3.LST beside it plays no part.
TEST(CheckCompileListing, ReturnsTheCellAndTheLinesUnshown) {
  StudioFixture f;
  WriteFile(f.folder / "ZQCORE2.LST", kEcho);
  WriteFile(f.folder / "ZQCORE3.LST", "nothing");
  const ListingCheck check = CheckCompileListing(f.folder, 10, false, &f.sink);
  EXPECT_EQ(check.outcome, ListingOutcome::ErrorAtCell);
  EXPECT_TRUE(check.Failed());
  EXPECT_EQ(check.col, 3);
  EXPECT_EQ(check.row, 17);
  // The build command shows the cell first, then this message.
  EXPECT_TRUE(f.sink.shown.empty());
  // The message puts the marker lines after a blank line, joined by CRLF, and the first line loses
  // its leading spaces.
  EXPECT_EQ(check.errorMessage.caption, "Korvane Studio COMPILE ERROR !");
  EXPECT_EQ(check.errorMessage.icon, platform::MsgIcon::Information);
  EXPECT_EQ(check.errorMessage.text,
            "Ladder compile Error \r\n\r\nAN P0:1 \r\n-----------^\r\n\"qsklinc.$$$\",4  Error[13]: Undefined symbol");

  // The Korean variant changes only the heading in front of the same lines.
  EXPECT_EQ(CheckCompileListing(f.folder, 10, true, &f.sink)
                .errorMessage.text.rfind("컴파일도중 에러가 발생했습니다.  \r\n\r\nAN P0:1 ", 0),
            0u);
}

// Model 2 reads ZQCORE3.LST. A missing listing is shown but does not count as a failure. A listing
// whose only "Error[" line names an include file, and which has no marker, is clean and shows
// nothing.
TEST(CheckCompileListing, MissingCleanAndUnreadableListings) {
  StudioFixture f;
  ListingCheck check = CheckCompileListing(f.folder, 2, false, &f.sink);
  EXPECT_EQ(check.outcome, ListingOutcome::NotFound);
  EXPECT_FALSE(check.Failed());
  ASSERT_EQ(f.sink.shown.size(), 1u);
  EXPECT_EQ(f.sink.shown[0].caption, "Korvane Studio Error !");
  EXPECT_EQ(f.sink.shown[0].text, "File not found : ZQCORE3.LST");

  WriteFile(f.folder / "ZQCORE3.LST", "     1    00000000   NOP\r\n\"zqcore.inc\",3  Error[1]: core line\r\n");
  check = CheckCompileListing(f.folder, 2, false, &f.sink);
  EXPECT_EQ(check.outcome, ListingOutcome::Clean);
  EXPECT_FALSE(check.Failed());
  EXPECT_EQ(f.sink.shown.size(), 1u);

  // A listing that exists but cannot be read (a folder stands in its place).
  std::filesystem::remove(f.folder / "ZQCORE3.LST");
  // A folder with the listing's name exists but cannot be read as a file.
  std::filesystem::create_directory(f.folder / "ZQCORE3.LST");
  check = CheckCompileListing(f.folder, 2, false, &f.sink);
  EXPECT_EQ(check.outcome, ListingOutcome::Unreadable);
  EXPECT_TRUE(check.Failed());
  EXPECT_EQ(f.sink.shown.back().text, "Open Error:ZQCORE3.LST");
  // A listing far larger than a build leaves, a sparse one of 64 GiB included, is refused as
  // unreadable at once, without being read.
  std::filesystem::remove(f.folder / "ZQCORE3.LST");
  WriteFile(f.folder / "ZQCORE3.LST", kEcho);
  std::string overran;
  // The size limit is checked in a child under the hang guard, with truncate making the listing
  // sparse.
  const int status = hang_guard::RunInChild(
      [&] {
        for (const off_t size : {static_cast<off_t>(kLargestListing + 1), off_t{64} << 30}) {
          CHILD_CHECK(truncate((f.folder / "ZQCORE3.LST").c_str(), size) == 0);
          const ListingCheck large = CheckCompileListing(f.folder, 2, false, &f.sink);
          CHILD_CHECK(large.outcome == ListingOutcome::Unreadable);
          CHILD_CHECK(f.sink.shown.back().text == "Open Error:ZQCORE3.LST");
        }
        return 0;
      },
      &overran);
  EXPECT_TRUE(ordinary_user::EndedWell(status)) << hang_guard::Ending(status, overran);
  EXPECT_EQ(ListingName(9), "ZQCORE3.LST");
  EXPECT_EQ(ListingName(10), "ZQCORE2.LST");
}

}  // namespace
