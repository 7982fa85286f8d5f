// File naming, the open-file table, include search and the line reader.
#include "aq71_test_support.h"

#include <chrono>
#include <thread>

#include "assembler/ident_tree.h"
#include "assembler/tests/test_run.h"

using namespace aq71_test;

namespace {

// Fixture that runs each test in InFolder's temporary current folder with a fresh run state;
// console_ is built with it, so everything the run prints from then on can be compared as text.
class SourceFiles : public InFolder {
 protected:
  // Opens the source and reads everything; returns the lines delivered.
  std::vector<std::string> read_all(const std::string& name) {
    // The name is passed by pointer. A bare name such as "t" is completed to a file on disk (here
    // "t.s71"), and then every character is drained through the reader.
    aq71::open_source_file(aq71_test::test_run(), &name);
    return drain();
  }
  // Every line read can be read again from the place the reader gives for it (the rest of the
  // line that opened an include has that line's place).
  std::vector<std::string> drain() {
    // drain builds lines one character at a time, cutting at each '\n'. For every completed line
    // it checks that line_at(line_place()) gives back the line just delivered, so each test that
    // drains also checks that lines can be read again.
    aq71::SourceReader& reader = aq71::source_reader(aq71_test::test_run());
    std::vector<std::string> lines;
    std::string cur;
    // -1 marks the end of all input. Any other value is a single byte and is appended as a char.
    for (int c; (c = reader.source_file_getch()) != -1;) {
      cur.push_back(static_cast<char>(c));
      if (c == '\n') {
        // Only the file name is streamed on failure, so a mismatch shows which file of the include
        // stack gave the bad place.
        EXPECT_EQ(reader.line_at(reader.line_place()), reader.line()) << reader.file_name();
        lines.push_back(cur);
        cur.clear();
      }
    }
    // Nothing may be left without a line feed. A last line that lacks one in the file must still
    // be delivered with one.
    EXPECT_EQ(cur, "");
    // Reading after the end must keep returning -1 rather than restarting or failing.
    EXPECT_EQ(aq71::source_reader(aq71_test::test_run()).source_file_getch(), -1);
    return lines;
  }
  // Redirects the console stream to a temporary file for the fixture's lifetime. clear() empties
  // it when only later output matters.
  CapturedConsole console_;
};

// Traces of build_file_name(prefix, name, extension): "prog" has no dot and gets ".s71". "prog."
// drops its trailing dot and gets no extension. "prog.x" keeps its own extension. A dot in a
// folder part ("a.b/", "a.b\\", "x.y/") is not taken as the name's extension. An empty extension
// adds nothing.
TEST(FileNames, ExtensionRules) {
  EXPECT_EQ(aq71::build_file_name("", "prog", "s71"), "prog.s71");
  EXPECT_EQ(aq71::build_file_name("", "prog.", "s71"), "prog");
  EXPECT_EQ(aq71::build_file_name("", "prog.x", "s71"), "prog.x");
  EXPECT_EQ(aq71::build_file_name("out/", "prog", "r71"), "out/prog.r71");
  EXPECT_EQ(aq71::build_file_name("", "a.b/prog", "lst"), "a.b/prog.lst");
  EXPECT_EQ(aq71::build_file_name("", "a.b\\prog", "lst"), "a.b\\prog.lst");
  EXPECT_EQ(aq71::build_file_name("x.y/", "inc", ""), "x.y/inc");
  // Long paths are fine (no fixed name length).
  std::string deep(300, 'd');
  // A 300-character folder part passes through whole.
  EXPECT_EQ(aq71::build_file_name(deep + "/", "p", "s71"), deep + "/p.s71");
}

// With both files present, the bare name "prog" opens prog.msa rather than prog.s71. The base name
// loses the extension. A source in the current folder gives the empty include prefix. The table
// holds exactly the one text-input entry.
TEST_F(SourceFiles, SourcePrefersMsaAndNamesTheModule) {
  write_file("prog.s71", "s\n");
  write_file("prog.msa", "m\n");
  EXPECT_EQ(read_all("prog"), std::vector<std::string>{"m\n"});
  const auto& f = aq71::standard_files(aq71_test::test_run());
  EXPECT_EQ(f.source_name, "prog.msa");
  EXPECT_EQ(f.base_name, "prog");
  EXPECT_EQ(aq71::include_prefixes(aq71_test::test_run()), std::vector<std::string>{""});
  ASSERT_EQ(aq71::open_file_table(aq71_test::test_run()).size(), 1u);
  EXPECT_EQ(aq71::open_file_table(aq71_test::test_run())[0].kind, aq71::FileKind::text_input);
}

// The source folder keeps its case in source_directory and becomes the first include prefix. The
// base name is cut at the first dot ("Mod.Part.S71" gives "Mod"). The table name is lower-cased,
// and find_open_file matches an upper-case spelling of it.
TEST_F(SourceFiles, SourceDirectoryBecomesFirstPrefixAndNamesAreLowerCasedInTheTable) {
  fs::create_directory("Dir");
  write_file("Dir/Mod.Part.S71", "x\n");
  // Set before the open, so the entry is given the fixed time fields when it is made.
  aq71::settings(aq71_test::test_run()).fixed_date = true;
  read_all("Dir/Mod.Part.S71");
  const auto& f = aq71::standard_files(aq71_test::test_run());
  EXPECT_EQ(f.source_directory, "Dir/");
  EXPECT_EQ(f.source_file_part, "Mod.Part.S71");
  EXPECT_EQ(f.base_name, "Mod");
  EXPECT_EQ(aq71::include_prefixes(aq71_test::test_run()), std::vector<std::string>{"Dir/"});
  const auto& e = aq71::open_file_table(aq71_test::test_run())[0];
  EXPECT_EQ(e.name, "dir/mod.part.s71");
  // These are the fixed time fields that fixed_date puts in place of the file's own time. The next
  // test expects the same six values.
  EXPECT_EQ(e.time.year, 80);
  EXPECT_EQ(e.time.month, 8);
  EXPECT_EQ(e.time.day, 17);
  EXPECT_EQ(e.time.hour, 7);
  EXPECT_EQ(e.time.minute, 20);
  EXPECT_EQ(e.time.second, 0);
  EXPECT_NE(aq71::find_open_file(aq71_test::test_run(), "DIR/MOD.PART.S71"), nullptr);
}

// apply_fixed_file_times rewrites entries already in the table. While fixed_date is false it
// leaves the real time in place, and once the option is set a second call installs the fixed
// fields.
TEST_F(SourceFiles, FixedDateReachesFilesOpenedBeforeTheOption) {
  write_file("t.s71", "x\n");
  std::string name = "t";
  aq71::open_source_file(aq71_test::test_run(), &name);
  EXPECT_NE(aq71::open_file_table(aq71_test::test_run())[0].time.year, 80);
  aq71::apply_fixed_file_times(aq71_test::test_run());
  EXPECT_NE(aq71::open_file_table(aq71_test::test_run())[0].time.year, 80);
  aq71::settings(aq71_test::test_run()).fixed_date = true;
  aq71::apply_fixed_file_times(aq71_test::test_run());
  const auto& t = aq71::open_file_table(aq71_test::test_run())[0].time;
  EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
            (std::vector<int>{80, 8, 17, 7, 20, 0}));
}

// Trace: "a\tb\r\n" tabs to column 8 and loses the CR before LF. "x\\\ny" joins into "xy". In
// "\tz\\\r\nw\rq" the CR between backslash and LF is dropped, so the lines still join, while the
// lone CR inside is kept. In "r\r\r\n" only the second CR goes. "last\r" loses its final CR and
// gains a line feed.
TEST_F(SourceFiles, LinesTabsCarriageReturnsAndContinuation) {
  write_file("t.s71", "a\tb\r\nx\\\ny\n\r\n\tz\\\r\nw\rq\nr\r\r\nlast\r");
  EXPECT_EQ(read_all("t"),
            (std::vector<std::string>{"a       b\n", "xy\n", "\n", "        zw\rq\n", "r\r\n", "last\n"}));
  // Eight physical lines: seven line feeds plus the unterminated last one. Each half of a joined
  // pair counts separately, and no diagnostic is printed.
  EXPECT_EQ(aq71::source_reader(aq71_test::test_run()).line_number(), 8);
  EXPECT_EQ(aq71::source_reader(aq71_test::test_run()).total_lines(), 8);
  EXPECT_EQ(console_.text(), "");
}

// With stops every 4 columns, "ab" ends at column 2 and the tab adds 2 blanks. "c" sits at 4, and
// the next two tabs add 3 blanks to reach 8 and then 4 to reach 12, where "d" lands.
TEST_F(SourceFiles, TabWidthFromTheSettings) {
  aq71::settings(aq71_test::test_run()).tab_width = 4;
  write_file("t.s71", "ab\tc\t\td\n");
  EXPECT_EQ(read_all("t"), std::vector<std::string>{"ab  c       d\n"});
}

// A line of exactly 511 characters is kept whole. 511 + 4 characters keep their first 511 and lose
// "cdef". The single error 5 echoes the kept text and a caret line with file and line number 2.
// The unterminated "next" gets its line feed.
TEST_F(SourceFiles, LongLinesAreCutWithErrorFive) {
  std::string ok(511, 'a');
  write_file("t.s71", ok + "\n" + std::string(511, 'b') + "cdef\nnext");
  auto lines = read_all("t");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], ok + "\n");
  EXPECT_EQ(lines[1], std::string(511, 'b') + "\n");
  EXPECT_EQ(lines[2], "next\n");
  EXPECT_EQ(console_.text(),
            "\n" + std::string(511, 'b') +
                "\n^\n\"t.s71\",2  Error[5]: Too long source line (max is 512 characters); truncated\n");
  EXPECT_EQ(aq71::diagnostic_counts(aq71_test::test_run()).errors, 1);
}

// A line taken past the limit by its tabs alone is cut with error 5 like any other.
TEST_F(SourceFiles, LineLongByItsTabsIsCutWithErrorFive) {
  write_file("t.s71", "first\n\t" + std::string(505, 'a') + "\nnext\n");
  const std::string cut = std::string(8, ' ') + std::string(503, 'a');
  EXPECT_EQ(read_all("t"), (std::vector<std::string>{"first\n", cut + "\n", "next\n"}));
  EXPECT_EQ(console_.text(),
            "\n" + cut + "\n^\n\"t.s71\",2  Error[5]: Too long source line (max is 512 characters); truncated\n");
}

// An include pushed after a line's characters were read starts once that line is finished. Its
// unterminated last line gets a line feed, and the source resumes afterwards. total_lines counts
// both files: 3 + 2 = 5.
TEST_F(SourceFiles, IncludeWithoutFinalLineFeedAndReturn) {
  write_file("t.s71", "one\ntwo\nthree\n");
  write_file("inc.h", "i1\ni2");
  std::string name = "t";
  aq71::open_source_file(aq71_test::test_run(), &name);
  auto& r = aq71::source_reader(aq71_test::test_run());
  std::string got;
  int c;
  while ((c = r.source_file_getch()) != '\n') got.push_back(static_cast<char>(c));
  EXPECT_EQ(got, "one");
  EXPECT_EQ(r.listing_line_number(), 1);
  // True marks a quoted name. The search-order test below shows quoted names trying the source
  // folder first and angle names (false) skipping it.
  r.push_include_file("inc.h", true);
  // The rest of the current line (its line feed) was delivered; the include follows.
  EXPECT_EQ(r.source_file_getch(), 'i');
  EXPECT_EQ(r.file_name(), "inc.h");
  EXPECT_EQ(r.file_index(), 1);
  EXPECT_EQ(r.listing_line_number(), 0);
  EXPECT_EQ(r.include_depth(), 1);
  auto rest = drain();
  // "1\n" rather than "i1\n" because the 'i' was already taken by the getch above.
  EXPECT_EQ(rest, (std::vector<std::string>{"1\n", "i2\n", "two\n", "three\n"}));
  EXPECT_EQ(r.file_name(), "t.s71");
  EXPECT_EQ(r.line_number(), 3);
  EXPECT_EQ(r.total_lines(), 5);
  // The include's entry stays in the table after its text is used up, with its index the reader
  // reported while inside it.
  const auto* e = aq71::find_open_file(aq71_test::test_run(), "inc.h");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->file_index, 1);
  // Held for reading its lines again until the files are closed.
  EXPECT_TRUE(e->is_open);
  aq71::close_all_files(aq71_test::test_run());
  EXPECT_FALSE(e->is_open);
}

// A file included again is read again through the descriptor held for its first include, which
// stays open until the files are closed; the second one is closed when it ends. A reader that
// gives no places (the run keeps every line's text) holds nothing and keeps no text.
TEST_F(SourceFiles, IncludesAreHeldOnlyForReadingLinesAgain) {
  write_file("t.s71", "one\ntwo\nthree\n");
  write_file("a.h", "a1\n\ta2\n");
  // Runs the same include sequence twice, with and without line places, from a fresh run state
  // each time.
  for (const bool places : {true, false}) {
    reset_run_state();
    std::string name = "t";
    aq71::open_source_file(aq71_test::test_run(), &name);
    auto& r = aq71::source_reader(aq71_test::test_run());
    r.set_gives_places(places);
    std::vector<std::uint64_t> seen;
    std::string line;
    // The first source line "one" is read first, so each include starts after a whole source line.
    ASSERT_TRUE(r.next_line(line));
    for (int i = 0; i < 2; ++i) {  // each after a line of the source
      r.push_include_file("a.h", true);
      while (r.next_line(line) && r.file_name() == "a.h") seen.push_back(r.line_place());
      seen.push_back(r.line_place());
    }
    ASSERT_EQ(seen.size(), 6u);
    const auto& table = aq71::open_file_table(aq71_test::test_run());
    // t.s71 plus one entry per include of a.h: the same file included twice gets two entries.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1].is_open, places);
    EXPECT_FALSE(table[2].is_open);
    if (places) {
      EXPECT_EQ(r.line_at(seen[1]), "        a2\n");
      EXPECT_EQ(r.line_at(seen[4]), "        a2\n");
      EXPECT_EQ(r.line_at(seen[2]), "two\n");
      EXPECT_EQ(r.line_at(seen[5]), "three\n");
    } else {
      for (std::uint64_t place : seen) EXPECT_EQ(place, 0u);
    }
    aq71::close_all_files(aq71_test::test_run());
    EXPECT_FALSE(table[1].is_open);
    // After close_all_files a place gives back an empty line. This also holds for place 0 in the
    // run without places.
    EXPECT_EQ(r.line_at(seen[1]), "");
  }
}

// next_line returns the rest of the current line without its line feed, here "ne two" after the
// 'o' was taken by getch. It moves into and out of the include stack exactly as getch does, and at
// the end returns false.
TEST_F(SourceFiles, WholeLinesThroughTheIncludeStack) {
  write_file("t.s71", "one two\nthree\n");
  write_file("i.h", "\tin\r\n");
  std::string name = "t";
  aq71::open_source_file(aq71_test::test_run(), &name);
  auto& r = aq71::source_reader(aq71_test::test_run());
  EXPECT_EQ(r.source_file_getch(), 'o');
  std::string line;
  ASSERT_TRUE(r.next_line(line));
  EXPECT_EQ(line, "ne two");
  r.push_include_file("i.h", true);
  ASSERT_TRUE(r.next_line(line));
  EXPECT_EQ(line, "        in");
  EXPECT_EQ(r.location().file, "i.h");
  ASSERT_TRUE(r.next_line(line));
  EXPECT_EQ(line, "three");
  EXPECT_EQ(r.line_number(), 2);
  EXPECT_FALSE(r.next_line(line));
  EXPECT_EQ(r.source_file_getch(), -1);
}

// An empty include yields no characters, so the next getch is the source line's own '\n'. An
// include pushed after the source's last line feed is still read in full before the reader reports
// the end.
TEST_F(SourceFiles, EmptyIncludeAndIncludeAtEndOfSource) {
  write_file("t.s71", "a\n");
  write_file("empty.h", "");
  write_file("end.h", "e\n");
  std::string name = "t";
  aq71::open_source_file(aq71_test::test_run(), &name);
  auto& r = aq71::source_reader(aq71_test::test_run());
  EXPECT_EQ(r.source_file_getch(), 'a');
  r.push_include_file("empty.h", true);
  EXPECT_EQ(r.source_file_getch(), '\n');
  r.push_include_file("end.h", true);
  EXPECT_EQ(drain(), std::vector<std::string>{"e\n"});
  EXPECT_TRUE(r.at_end());
}

// Prefix order is the source folder "src/", then "inc" with a '/' appended, then the empty prefix
// that nullopt adds for the current folder. The quoted name finds src/h.inc. In the second run,
// the angle name skips "src/" and finds h.inc in the current folder.
TEST_F(SourceFiles, QuotedNamesSearchTheSourceFolderFirstAngleNamesSkipIt) {
  fs::create_directory("src");
  fs::create_directory("inc");
  write_file("src/t.s71", "x\n");
  write_file("src/h.inc", "from src\n");
  write_file("inc/h.inc", "from inc\n");
  write_file("h.inc", "from here\n");
  std::string name = "src/t";
  aq71::open_source_file(aq71_test::test_run(), &name);
  aq71::add_include_prefix(aq71_test::test_run(), "inc");
  aq71::add_include_prefix(aq71_test::test_run(), std::nullopt);
  EXPECT_EQ(aq71::include_prefixes(aq71_test::test_run()), (std::vector<std::string>{"src/", "inc/", ""}));
  auto& r = aq71::source_reader(aq71_test::test_run());
  r.push_include_file("h.inc", true);
  EXPECT_EQ(drain(), (std::vector<std::string>{"from src\n", "x\n"}));

  // A fresh run starts with no prefixes added, so only the source folder and the empty prefix are
  // searched.
  reset_run_state();
  aq71::open_source_file(aq71_test::test_run(), &name);
  aq71::add_include_prefix(aq71_test::test_run(), std::nullopt);
  aq71::source_reader(aq71_test::test_run()).push_include_file("h.inc", false);
  EXPECT_EQ(drain(), (std::vector<std::string>{"from here\n", "x\n"}));
}

// A prefix ending in '\\' is accepted as a folder. The lower-case name "zq3mac.inc" then finds
// lib/ZQ3MAC.INC through the case-insensitive fallback on the last part of the name.
TEST_F(SourceFiles, BackslashesAndCaseInsensitiveFallback) {
  fs::create_directory("lib");
  write_file("t.s71", "x\n");
  write_file("lib/ZQ3MAC.INC", "mac\n");
  std::string name = "t";
  aq71::open_source_file(aq71_test::test_run(), &name);
  aq71::add_include_prefix(aq71_test::test_run(), "lib\\");
  auto& r = aq71::source_reader(aq71_test::test_run());
  r.push_include_file("zq3mac.inc", false);
  EXPECT_EQ(drain(), (std::vector<std::string>{"mac\n", "x\n"}));

  reset_run_state();
  aq71::open_source_file(aq71_test::test_run(), &name);
  aq71::add_include_prefix(aq71_test::test_run(), std::nullopt);
  // Only the last part of a name is matched loosely.
  EXPECT_THROW(aq71::source_reader(aq71_test::test_run()).push_include_file("LIB\\zq3mac.inc", false), aq71::FatalStop);

  reset_run_state();
  aq71::open_source_file(aq71_test::test_run(), &name);
  aq71::add_include_prefix(aq71_test::test_run(), std::nullopt);
  // The folder parts ".\\lib\\" match exactly and only "Zq3Mac.inc" differs in case, so the
  // include is found.
  aq71::source_reader(aq71_test::test_run()).push_include_file(".\\lib\\Zq3Mac.inc", false);
  EXPECT_EQ(drain(), (std::vector<std::string>{"mac\n", "x\n"}));
}

// A missing include reports error 2 with the current line "x", a caret line, and the file and
// line. It then prints the fatal notice and throws FatalStop.
TEST_F(SourceFiles, MissingIncludeIsFatalErrorTwo) {
  write_file("t.s71", "x\n");
  std::string name = "t";
  aq71::open_source_file(aq71_test::test_run(), &name);
  aq71::add_include_prefix(aq71_test::test_run(), std::nullopt);
  EXPECT_EQ(aq71::source_reader(aq71_test::test_run()).source_file_getch(), 'x');
  EXPECT_THROW(aq71::source_reader(aq71_test::test_run()).push_include_file("nope.h", true), aq71::FatalStop);
  EXPECT_EQ(console_.text(),
            "\nx\n^\n\"t.s71\",1  Error[2]: Failed to open #include file 'nope.h'\n"
            "\nFatal!\a Execution terminated...\n");
}

// Eleven one-line includes are written, though only ten may be nested.
TEST_F(SourceFiles, EleventhNestedIncludeIsFatalErrorOne) {
  write_file("t.s71", "x\n");
  for (int i = 1; i <= 11; ++i) write_file("i" + std::to_string(i) + ".h", "l\n");
  std::string name = "t";
  aq71::open_source_file(aq71_test::test_run(), &name);
  auto& r = aq71::source_reader(aq71_test::test_run());
  r.source_file_getch();
  // Each push happens before the reader has left the include beneath it, so the depth grows by one
  // per step. The first push waits for the source line's '\n'; later ones deliver their own "l\n"
  // at once.
  for (int i = 1; i <= 10; ++i) {
    r.push_include_file("i" + std::to_string(i) + ".h", true);
    EXPECT_EQ(r.source_file_getch(), i == 1 ? '\n' : 'l');
    if (i > 1) {
      EXPECT_EQ(r.source_file_getch(), '\n');
    }
    EXPECT_EQ(r.file_index(), i);
  }
  EXPECT_EQ(r.include_depth(), 10);
  console_.clear();
  // console_ was cleared, so the search finds only the report from the eleventh push.
  EXPECT_THROW(r.push_include_file("i11.h", true), aq71::FatalStop);
  EXPECT_NE(console_.text().find("Error[1]: Too deep #include nesting (max is 10)\n"), std::string::npos);
  // The fatal stop closed every file.
  for (const auto& e : aq71::open_file_table(aq71_test::test_run())) EXPECT_FALSE(e.is_open) << e.name;
}

// The state hooks let the reader take the include state at a push and set it back when the include
// ends. Here they read and write the local `state`.
TEST_F(SourceFiles, LeavingAnIncludeChecksTheSavedStates) {
  write_file("t.s71", "x\n");
  write_file("a.h", "a\n");
  aq71::IncludeState state;
  state.list_flags = 0x509;
  auto& r = aq71::source_reader(aq71_test::test_run());
  // Installed on the run's reader before the source is opened.
  r.state_hooks().get = [&] { return state; };
  r.state_hooks().set = [&](const aq71::IncludeState& s) { state = s; };
  std::string name = "t";
  aq71::open_source_file(aq71_test::test_run(), &name);
  r.source_file_getch();
  state.comment = 1;
  // The state taken here (comment 1, list flags 0x509) is what the reader compares against and
  // restores when a.h ends.
  r.push_include_file("a.h", true);
  // Inside: a comment, a repeat and a conditional left open, the listing switched off.
  state = {1, 2, 3, 0};
  // The reader leaves a.h during the drain. One warning and two errors are reported, and state is
  // set back: comment stays 1, repeat and conditional depth return to 0, and the list flags to
  // 0x509.
  EXPECT_EQ(drain(), (std::vector<std::string>{"\n", "a\n"}));
  EXPECT_EQ(state.comment, 1);
  EXPECT_EQ(state.repeat, 0);
  EXPECT_EQ(state.conditional_depth, 0);
  EXPECT_EQ(state.list_flags, 0x509u);
  std::string out = console_.text();
  EXPECT_NE(out.find("Warning[1]: Nested comment"), std::string::npos);
  EXPECT_NE(out.find("Error[75]: Repeat directive unbalanced"), std::string::npos);
  EXPECT_NE(out.find("Error[57]: unbalanced conditional assembly directives"), std::string::npos);
}

TEST_F(SourceFiles, IncludePrefixesFromTheEnvironment) {
  ::setenv("AQ71_INC", "a;;b;", 1);
  // "a;;b;" splits on ';'. The empty middle entry becomes the empty prefix, each named folder gets
  // '/', and the empty piece after the last ';' adds nothing.
  aq71::read_include_env(aq71_test::test_run());
  EXPECT_EQ(aq71::include_prefixes(aq71_test::test_run()), (std::vector<std::string>{"a/", "", "b/"}));
  reset_run_state();
  ::setenv("AQ71_INC", "", 1);
  // An empty variable adds no prefix at all, not even the empty one.
  aq71::read_include_env(aq71_test::test_run());
  EXPECT_TRUE(aq71::include_prefixes(aq71_test::test_run()).empty());
}

// With no errors, close_all_files keeps the default object t.r71. A second call is allowed.
TEST_F(SourceFiles, ObjectIsDeletedOnlyAfterErrors) {
  write_file("t.s71", "x\n");
  std::string name = "t";
  aq71::open_source_file(aq71_test::test_run(), &name);
  aq71::open_default_object(aq71_test::test_run(), "");
  aq71::close_all_files(aq71_test::test_run());
  EXPECT_TRUE(fs::exists("t.r71"));
  aq71::close_all_files(aq71_test::test_run());  // once only

  reset_run_state();
  aq71::open_source_file(aq71_test::test_run(), &name);
  // Names the object "obj", so it becomes obj.r71.
  aq71::opt_o(aq71_test::test_run(), "obj");
  aq71::open_default_list(aq71_test::test_run(), "");
  // The fatal exit deletes the object only; the listing t.lst and the source remain on disk.
  EXPECT_THROW(aq71::fatal_exit_A01(aq71_test::test_run()), aq71::FatalStop);
  EXPECT_FALSE(fs::exists("obj.r71"));
  EXPECT_TRUE(fs::exists("t.lst"));
  EXPECT_TRUE(fs::exists("t.s71"));
}

TEST_F(SourceFiles, CheckIncludeEndWarnsInsideAnInclude) {
  write_file("t.s71", "x\n");
  write_file("a.h", "a\n");
  std::string name = "t";
  aq71::open_source_file(aq71_test::test_run(), &name);
  auto& r = aq71::source_reader(aq71_test::test_run());
  r.check_include_end();
  EXPECT_EQ(aq71::diagnostic_counts(aq71_test::test_run()).warnings, 0);
  r.source_file_getch();
  r.push_include_file("a.h", true);
  r.source_file_getch();
  r.source_file_getch();
  r.check_include_end();
  EXPECT_EQ(aq71::diagnostic_counts(aq71_test::test_run()).warnings, 1);
  EXPECT_NE(console_.text().find("\"a.h\",1  Warning[18]: END of program while in include file\n"), std::string::npos);
}

// Random bytes: every delivered line ends in a line feed and holds at most 511 characters
// before it and no tab; nothing is read past.
// The line rules taken one character at a time: a CR directly before LF or at the end of the
// file is dropped, "\" before LF joins lines, tabs go to the next stop (`tab` apart), 511
// characters are kept, a last line without LF gets one.
std::vector<std::string> model_lines(const std::string& text, std::size_t tab = 8) {
  // Reference model compared against the reader in the tests below.
  std::vector<std::string> lines;
  std::size_t i = 0;
  // next() drops a CR that is directly before an LF or at the end of the text. "\r\r\n" yields CR
  // then LF, and a lone final "\r" yields -1.
  auto next = [&]() -> int {
    if (i >= text.size()) return -1;
    int c = static_cast<unsigned char>(text[i++]);
    if (c == '\r' && (i >= text.size() || text[i] == '\n')) {
      if (i >= text.size()) return -1;
      return static_cast<unsigned char>(text[i++]);
    }
    return c;
  };
  for (;;) {
    std::string line;
    // started tells an empty end (no more lines) from an unterminated last line. truncated records
    // that characters were discarded past 511.
    bool started = false, truncated = false;
    int last = -1;
    for (;;) {
      int c = next();
      if (c == -1) {
        if (!started) return lines;
        // The text ends right after a backslash: the backslash is dropped as if it joined to
        // nothing. It is popped only if it was stored, which fails once the line was cut.
        if (last == '\\' && !truncated && !line.empty() && line.back() == '\\') line.pop_back();
        lines.push_back(line + "\n");
        return lines;
      }
      started = true;
      if (c == '\n') {
        // A backslash-LF joins the next physical line onto this one. Resetting last means a
        // following "\n" ends the line normally.
        if (last == '\\') {
          if (!truncated && !line.empty() && line.back() == '\\') line.pop_back();
          last = -1;
          continue;
        }
        break;
      }
      last = c;
      if (c == '\t') {
        // Blanks up to the next multiple of tab: with 3 characters and tab 8, 8 − 3 % 8 = 5 blanks
        // reach column 8. Blanks past 511 only set truncated.
        for (std::size_t n = tab - line.size() % tab; n > 0; --n)
          if (line.size() < 511)
            line.push_back(' ');
          else
            truncated = true;
      } else if (line.size() < 511) {
        line.push_back(static_cast<char>(c));
      } else {
        truncated = true;
      }
    }
    lines.push_back(line + "\n");
  }
}

// Two runs side by side, neither of them the current one: each opens, reads and closes its own
// files, enters names in its own tree and hears only its own problem reports.
TEST_F(SourceFiles, RunsSideBySideKeepTheirFilesNamesAndReports) {
  write_file("a.s71", "a\n");
  write_file("b.s71", "b\n");
  aq71::Assembly a;
  aq71::Assembly b;
  std::vector<int> heard_a, heard_b;
  aq71::problem_hooks(a).error = [&](int n, std::string_view, long) { heard_a.push_back(n); };
  aq71::problem_hooks(a).warning = [&](int n, std::string_view, long) { heard_a.push_back(-n); };
  aq71::problem_hooks(b).error = [&](int n, std::string_view, long) { heard_b.push_back(n); };
  aq71::problem_hooks(b).warning = [&](int n, std::string_view, long) { heard_b.push_back(-n); };

  std::string name_a = "a", name_b = "b";
  aq71::open_source_file(a, &name_a);
  aq71::open_source_file(b, &name_b);
  // Reading b before a shows the two readers keep separate positions.
  EXPECT_EQ(aq71::source_reader(b).source_file_getch(), 'b');
  EXPECT_EQ(aq71::source_reader(a).source_file_getch(), 'a');
  ASSERT_EQ(aq71::open_file_table(a).size(), 1u);
  ASSERT_EQ(aq71::open_file_table(b).size(), 1u);
  EXPECT_EQ(aq71::open_file_table(a)[0].name, "a.s71");
  EXPECT_EQ(aq71::open_file_table(b)[0].name, "b.s71");
  EXPECT_NE(aq71::find_open_file(a, "A.S71"), nullptr);
  // Lookup is case-insensitive but only within its own run. The test run's table stays empty.
  EXPECT_EQ(aq71::find_open_file(b, "a.s71"), nullptr);
  EXPECT_TRUE(aq71::open_file_table(aq71_test::test_run()).empty());

  aq71::ident_tree(a).enter("ONLY_A", true, false);
  EXPECT_NE(aq71::ident_tree(a).find_exact("ONLY_A"), nullptr);
  EXPECT_EQ(aq71::ident_tree(b).find_exact("ONLY_A"), nullptr);

  // Each report reaches only its own run's hooks, and nothing is printed to the console.
  aq71::report_error(a, 5);
  aq71::report_warning(b, 7);
  EXPECT_EQ(heard_a, std::vector<int>{5});
  EXPECT_EQ(heard_b, std::vector<int>{-7});

  // Closing a marks only a's files closed. b can still read its remaining '\n'.
  aq71::close_all_files(a);
  EXPECT_TRUE(aq71::standard_files(a).closed);
  EXPECT_FALSE(aq71::standard_files(b).closed);
  EXPECT_EQ(aq71::source_reader(b).source_file_getch(), '\n');
  aq71::close_all_files(b);
  EXPECT_EQ(console_.text(), "");
}

TEST_F(SourceFiles, LinesReadWholeKeepTheCharacterRules) {
  // Cases at the edges. "a\n\r" and "\r" end with a CR that gives no line. "\r\rq\r" keeps the
  // first CR and drops the last. 509 'a' plus a tab reach 512 columns, so one blank is lost and
  // 'b' is dropped. 520 'c' are cut to 511, and the joined "d" is dropped too.
  const std::vector<std::string> cases = {"a\n\r",
                                          "\r",
                                          "a\r\r\n",
                                          "a\\\r\nb",
                                          "x\\",
                                          "x\\\n",
                                          "\n\n",
                                          "a\0b\n",
                                          "\r\rq\r",
                                          std::string(509, 'a') + "\tb\n",
                                          std::string(520, 'c') + "\\\nd"};
  for (const std::string& text : cases) {
    reset_run_state();
    // Raises max_errors far above the error-5 reports that long lines in a case can produce.
    aq71::settings(aq71_test::test_run()).max_errors = 1000000;
    write_file("e.s71", text);
    std::string name = "e";
    aq71::open_source_file(aq71_test::test_run(), &name);
    EXPECT_EQ(drain(), model_lines(text)) << testing::PrintToString(text);
  }
}

// Lines of tabs, blanks and other characters, thick with tabs or thin, up to a little past the
// length whose tabs are found in one step, and runs of tabs that pass the limit at the widest
// stops: at every tab width.
TEST_F(SourceFiles, TabsGoToTheStopsOfEveryWidth) {
  // A fixed seed keeps the lines the same on every run.
  std::mt19937 rng(5);
  for (std::size_t tab = 2; tab <= 9; ++tab) {
    reset_run_state();
    aq71::settings(aq71_test::test_run()).max_errors = 1000000;
    aq71::settings(aq71_test::test_run()).tab_width = static_cast<int>(tab);
    std::string text;
    for (int i = 0; i < 400; ++i) {
      // Every tenth line is up to 79 characters, the others up to 65. Odd lines are tab-thick (one
      // in 3) and even lines tab-thin (one in 30).
      const std::size_t length = i % 10 == 0 ? rng() % 80 : rng() % 66;
      const unsigned one_in = i % 2 ? 3 : 30;
      for (std::size_t k = 0; k < length; ++k) text.push_back(rng() % one_in == 0 ? '\t' : rng() % 2 ? 'x' : ' ');
      text.push_back('\n');
    }
    // At width 9, 63 tabs reach 567 columns, and 57 tabs reach 513, so "abc" is cut off. At width
    // 8, 57 tabs end at 456 and "abc" is kept.
    text += std::string(63, '\t') + "\n" + std::string(57, '\t') + "abc\n" + std::string(60, '\t') + "abc\n";
    write_file("w.s71", text);
    std::string name = "w";
    aq71::open_source_file(aq71_test::test_run(), &name);
    EXPECT_EQ(drain(), model_lines(text, tab)) << tab;
  }
}

// Random lines of `size` bytes or a few more: mostly short ones, some about the limit and some
// far past it, with tabs, CRs, NULs and "\" among their characters and at their ends.
std::string random_lines(std::mt19937& rng, std::size_t size) {
  // Seven characters, with no terminator stored, so sizeof gives the count used below.
  const char alphabet[] = {'a', 'b', '\t', '\r', ' ', '\\', '\0'};
  const char* const ends[] = {"\n", "\n", "\n", "\r\n", "\\\n", "\t\n"};
  std::string text;
  while (text.size() < size) {
    const unsigned kind = rng() % 40;
    // Per line, one kind in 40 is 4000–12999 bytes long, three in 40 are 500–529 (around the 511
    // limit), and the rest are under 60.
    const std::size_t length = kind == 0 ? 4000 + rng() % 9000 : kind < 4 ? 500 + rng() % 30 : rng() % 60;
    for (std::size_t i = 0; i < length; ++i) text.push_back(rng() % 4 ? 'x' : alphabet[rng() % sizeof alphabet]);
    // Endings include CRLF, a joining "\\\n" and a tab before LF. The loop stops only after a
    // whole line, so the text can run past `size`.
    text += ends[rng() % std::size(ends)];
  }
  return text;
}

// A large file is read in pieces (the first ends at 64 KiB): a line across the end of one, or
// longer than one, is read whole and can be read again from its place.
TEST_F(SourceFiles, LinesAcrossThePiecesAFileIsReadIn) {
  // Each pair gives a line and how many of its bytes lie before offset 65536. For ("cr\r\n", 3)
  // the CR ends the first piece and its LF starts the next.
  constexpr std::size_t kFirstPiece = 65536;
  // Lines put across the end of the first piece, with the bytes of them that lie before it.
  const std::vector<std::pair<std::string, std::size_t>> across = {
      {"end\n", 4},
      {"cr\r\n", 3},
      {"cr\r\n", 4},
      {"join\\\ned\n", 5},
      {"join\\\r\ned\n", 5},
      {"a\tb\n", 1},
      {"a\tb\n", 2},
      {"\tx\n", 0},
      {std::string("a\0b\n", 4), 2},
      {std::string(70000, 'w') + "\n", 10},
      {"a\tb\nplain\n", 6},
      {"no line feed", 3},
      // the last piece is short: what lies after it in the buffer was read before
      {"a\nno line feed", 0}};
  std::mt19937 rng(38);
  for (const auto& [line, before] : across) {
    reset_run_state();
    aq71::settings(aq71_test::test_run()).max_errors = 1000000;
    std::string text;
    for (int i = 0; i < 64; ++i) text += "ab\n";
    while (text.size() + 100 < kFirstPiece - before) text += std::string(rng() % 90, 'p') + "\n";
    text += std::string(kFirstPiece - before - text.size() - 1, 'q') + "\n";
    text += line;
    // Lines ending in a line feed are followed by about 150000 random bytes. The unterminated ones
    // end the file.
    if (line.back() == '\n') text += random_lines(rng, 150000);
    write_file("big.s71", text);
    std::string name = "big";
    aq71::open_source_file(aq71_test::test_run(), &name);
    EXPECT_EQ(drain(), model_lines(text)) << testing::PrintToString(line.substr(0, 20));
  }
}

// A pipe is read in the pieces it hands over, whatever their size.
TEST_F(SourceFiles, LinesOfAPipeWhateverPiecesItGives) {
  aq71::settings(aq71_test::test_run()).max_errors = 1000000;
  std::mt19937 rng(71);
  const std::string text = random_lines(rng, 100000);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The read end is wrapped as a stdio stream for reader.start. The write end stays with the
  // writer thread.
  std::FILE* pipe = ::fdopen(fds[0], "r");
  ASSERT_NE(pipe, nullptr);
  // Writes pieces of 1 to 9000 bytes, sometimes pausing 1 ms, so reads see pieces of differing
  // sizes. Closing the write end gives the reader its end of file.
  std::thread writer([&text, fd = fds[1]] {
    std::mt19937 sizes(7);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t n = std::min<std::size_t>(sizes() % 9000 + 1, text.size() - at);
      const ssize_t put = ::write(fd, text.data() + at, n);
      if (put <= 0) break;
      at += static_cast<std::size_t>(put);
      if (sizes() % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
  });
  aq71::SourceReader& reader = aq71::source_reader(aq71_test::test_run());
  // The stream is handed to the reader directly, without the file search of open_source_file.
  reader.start(pipe, "pipe.s71");
  EXPECT_EQ(drain(), model_lines(text));
  writer.join();
  // The reader is reset while the stream is still open, and only then is the stream closed.
  reader.reset();
  std::fclose(pipe);
}

TEST_F(SourceFiles, FuzzLineReaderInvariants) {
  std::mt19937 rng(71);
  // Besides the line-rule characters, ESC and 0xFF check that bytes above 127 pass through,
  // matching the model's unsigned char reads.
  const char alphabet[] = {'a', 'b', '\t', '\r', '\n', '\\', ' ', '\0', '\x1b', '\xff'};
  for (int round = 0; round < 300; ++round) {
    reset_run_state();
    aq71::settings(aq71_test::test_run()).max_errors = 1000000;
    console_.clear();
    std::string text;
    std::size_t len = rng() % 2000;
    // A quarter of the rounds are mostly 'x' (49 in 50), so lines pass the 511 limit.
    bool long_runs = rng() % 4 == 0;
    for (std::size_t i = 0; i < len; ++i) {
      text.push_back(long_runs && rng() % 50 ? 'x' : alphabet[rng() % sizeof alphabet]);
    }
    write_file("f.s71", text);
    std::string name = "f";
    aq71::open_source_file(aq71_test::test_run(), &name);
    std::vector<std::string> lines = drain();
    ASSERT_EQ(lines, model_lines(text));
    // Every line holds one line feed, at its end, at most 511 characters before it, and no tab.
    for (const auto& l : lines) {
      ASSERT_FALSE(l.empty());
      ASSERT_EQ(l.back(), '\n');
      ASSERT_LE(l.size(), 512u);
      ASSERT_EQ(l.find('\t'), std::string::npos);
      ASSERT_EQ(l.find('\n'), l.size() - 1);
    }
    std::size_t physical = 0;
    for (char c : text) physical += c == '\n';
    // Joined and unterminated lines together can never make total_lines exceed the line-feed count
    // plus one.
    EXPECT_LE(aq71::source_reader(aq71_test::test_run()).total_lines(), static_cast<long>(physical + 1));
  }
}

}  // namespace
