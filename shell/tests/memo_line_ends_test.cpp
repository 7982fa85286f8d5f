#include "shell/memo_line_ends.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The box's undo steps as it reports them: a new step first, then the edit that makes it; Undo
// and Redo as a change that moves to another step. The memo x, lone CR, y of a CR LF file: the
// lone CR taken away, a line end made after the one left, both taken back and made again.
TEST(MemoLineEnds, UndoAndRedoGoToTheTextOfTheStepNotToOneThatLooksTheSame) {
  MemoLineEnds lines;
  EXPECT_EQ(lines.Show(u"x\r\ny"), u"x\n\ny");
  lines.StepAdded(1);
  lines.Changed(Box(u"x\ny"), 1, 1);
  EXPECT_EQ(lines.Text(), u"x\ny");
  lines.StepAdded(2);
  lines.Changed(Box(u"x\n\ny"), 2, 2);
  EXPECT_EQ(lines.Text(), u"x\n\ny");
  lines.Changed(Box(u"x\ny"), 2, 1);
  EXPECT_EQ(lines.Text(), u"x\ny");
  lines.Changed(Box(u"x\n\ny"), 1, 0);
  EXPECT_EQ(lines.Text(), u"x\r\ny");
  lines.Changed(Box(u"x\ny"), 1, 1);
  EXPECT_EQ(lines.Text(), u"x\ny");
  // Typing after an Undo: what was undone cannot come back, what the typing undoes to can.
  lines.Changed(Box(u"x\n\ny"), 1, 0);
  lines.StepAdded(1);
  lines.Changed(Box(u"x\n\nay"), 3, 1);
  lines.Changed(Box(u"x\n\naby"), 4, 1);  // the box adds it to the same step
  EXPECT_EQ(lines.Text(), u"x\r\naby");
  lines.Changed(Box(u"x\n\ny"), 3, 0);
  EXPECT_EQ(lines.Text(), u"x\r\ny");
  lines.Changed(Box(u"x\n\naby"), 3, 1);
  EXPECT_EQ(lines.Text(), u"x\r\naby");
}

// A long memo with a lone CR is not kept for every step: the steps nearest the one the box is
// at are, and Undo and Redo beyond them follow the box's change as an edit does, so a break
// nobody touched is not lost there either.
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

}  // namespace
}  // namespace shell
