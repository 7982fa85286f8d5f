#include "shell/memo_line_ends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

// How the box holds the memo `text`: every break a paragraph separator.
std::u16string Box(std::u16string text) {
  for (char16_t& c : text)
    if (c == u'\n' || c == u'\r') c = u'\u2029';
  return text;
}

// The box reports a new undo step first, then the edit that makes it; Undo and Redo as a
// change that moves to another step. A long memo with a lone CR is not kept for every step:
// the steps nearest the one the box is at are, and Undo and Redo beyond them follow the box's
// change as an edit does, so a break nobody touched is not lost there either.
TEST(MemoLineEnds, UndoBeyondTheKeptStepsKeepsTheBreaksNobodyTouched) {
  MemoLineEnds lines;
  std::u16string text = u"\r" + std::u16string(std::size_t{1} << 20, u'a');
  lines.Show(text);
  std::vector<std::u16string> steps{text};
  for (std::size_t step = 1; step <= 10; ++step) {
    text.insert(text.begin() + 1, u'b');  // after the CR
    lines.StepAdded(step);
    lines.Changed(Box(text), 1, step);
    steps.push_back(text);
  }
  for (std::size_t step = 10; step-- > 0;) {
    lines.Changed(Box(steps[step]), 1, step);
    ASSERT_TRUE(lines.Text() == steps[step]) << "Undo to step " << step;
  }
  for (std::size_t step = 1; step <= 10; ++step) {
    lines.Changed(Box(steps[step]), 1, step);
    ASSERT_TRUE(lines.Text() == steps[step]) << "Redo to step " << step;
  }
}

// A lone CR taken away and a line end made in its place look as the memo did: Undo gives the
// CR back every time, however often a long memo goes back and forth.
TEST(MemoLineEnds, ALongMemoGoesBackAndForthAsOftenAsTheUserLikes) {
  MemoLineEnds lines;
  const std::u16string filler(std::size_t{1} << 20, u'a');
  lines.Show(u"x\r" + filler);
  lines.StepAdded(1);
  lines.Changed(Box(u"x" + filler), 1, 1);
  lines.StepAdded(2);
  lines.Changed(Box(u"x\n" + filler), 1, 2);
  for (int round = 1; round <= 8; ++round) {
    lines.Changed(Box(u"x" + filler), 1, 1);
    lines.Changed(Box(u"x\n" + filler), 1, 0);
    ASSERT_TRUE(lines.Text() == u"x\r" + filler) << "round " << round;
    lines.Changed(Box(u"x" + filler), 1, 1);
    lines.Changed(Box(u"x\n" + filler), 1, 2);
    ASSERT_TRUE(lines.Text() == u"x\n" + filler) << "round " << round;
  }
}

}  // namespace
}  // namespace shell
