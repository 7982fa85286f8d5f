#include "shell/ui/memo_box.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <map>
#include <random>
#include <string>

#include "platform/tests/qt_test_app.h"

namespace shell {
namespace {

// The memo box as the window has it (plain text, on screen), typed into with the user's keys.
struct MemoBoxTest : ::testing::Test {
  QTextEdit edit;
  MemoBox* memo = nullptr;  // owned by the box

  void SetUp() override {
    TestApp();
    edit.setAcceptRichText(false);
    memo = new MemoBox(edit);
    edit.show();
  }
  void Place(int at, int to = -1) {
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(at);
    if (to >= 0) cursor.setPosition(to, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(&edit, key, modifiers); }
  void Undo() { Key(Qt::Key_Z, Qt::ControlModifier); }
  void Redo() { Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
  int Step() const { return edit.document()->availableUndoSteps(); }
  // What the box shows of the memo `text`: each line end alike.
  static QString Shown(std::string text) {
    for (char& c : text)
      if (c == '\r') c = '\n';
    return QString::fromStdString(text);
  }
};

// A CR LF memo file holding "x\r\r\ny": x, a lone CR, a line end, y. The user takes the lone CR
// away, makes a line end of their own after the one left, and takes back their edits one by one.
TEST_F(MemoBoxTest, UndoAndRedoGiveBackTheTextOfEachStepWithItsLineEnds) {
  memo->Show("x\r\ny");
  Place(1);
  Key(Qt::Key_Delete);
  EXPECT_EQ(memo->Text(), "x\ny");
  Key(Qt::Key_Right);
  Key(Qt::Key_Return);
  EXPECT_EQ(memo->Text(), "x\n\ny");
  Undo();
  EXPECT_EQ(memo->Text(), "x\ny");
  Undo();
  EXPECT_EQ(memo->Text(), "x\r\ny");
  Redo();
  EXPECT_EQ(memo->Text(), "x\ny");
  Redo();
  EXPECT_EQ(memo->Text(), "x\n\ny");
  // Typing after an Undo starts a new road: what was undone is gone, what stays is exact.
  Undo();
  Undo();
  Place(3);
  QTest::keyClicks(&edit, "ab");
  EXPECT_EQ(memo->Text(), "x\r\naby");
  Redo();
  EXPECT_EQ(memo->Text(), "x\r\naby");
  Undo();
  EXPECT_EQ(memo->Text(), "x\r\ny");
}

// The memo `text` written out for a failure's trace, its CRs and LFs seen.
std::string Seen(const std::string& text) {
  std::string seen = "\"";
  for (char c : text) seen += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return seen + "\"";
}

// Edits of short memos of a, b, LF and lone CRs, each followed by Undos and Redos, then maybe
// more edits and Undos: the memo is always the text that the box's undo step stands for, as
// the edits made it.
TEST_F(MemoBoxTest, ARandomWalkOfEditsAndUndosEndsOnTheTextsItPassedThrough) {
  std::mt19937 random(55);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::string letters = "ab\n\r";
  int checked = 0;
  for (int walk = 0; walk < 1000; ++walk) {
    std::string text;
    for (int n = below(5); n > 0; --n) text += letters[below(4)];
    memo->Show(text);
    std::map<int, std::string> atStep{{Step(), text}};  // the text of each step the box can go back to
    std::string trace = "shown " + Seen(text);
    for (int round = 1 + below(2); round > 0; --round) {  // edits, then Undo and Redo
      for (int edits = 1 + below(3); edits > 0; --edits) {
        const int size = static_cast<int>(text.size());
        const int at = below(size + 1);
        const int kind = below(5);
        const int before = Step();
        const std::string was = text;
        Place(at);
        if (kind == 0 && at < size) {
          Key(Qt::Key_Delete);
          text.erase(at, 1);
          trace += ", Delete at ";
        } else if (kind == 1 && at > 0) {
          Key(Qt::Key_Backspace);
          text.erase(at - 1, 1);
          trace += ", Backspace at ";
        } else if (kind == 2 && at < size) {
          const int to = at + 1 + below(size - at);
          Place(at, to);
          QTest::keyClicks(&edit, "b");
          text.replace(at, to - at, "b");
          trace += ", b over " + std::to_string(to - at) + " at ";
        } else if (below(2) == 0) {
          Key(Qt::Key_Return);
          text.insert(at, "\n");
          trace += ", Enter at ";
        } else {
          QTest::keyClicks(&edit, "a");
          text.insert(at, "a");
          trace += ", a at ";
        }
        trace += std::to_string(at) + ": " + Seen(text);
        // What was undone is gone. A key may make more than one step (Enter in an empty line
        // gives the line its format first): a step on the way changed the format, not the text.
        atStep.erase(atStep.upper_bound(before), atStep.end());
        for (int step = before + 1; step < Step(); ++step) atStep[step] = was;
        atStep[Step()] = text;
        ASSERT_EQ(edit.toPlainText(), Shown(text)) << trace;
        ASSERT_EQ(memo->Text(), text) << trace;
      }
      for (int moves = 1 + below(4); moves > 0; --moves) {
        const bool back = below(3) != 0;
        if (back) Undo(); else Redo();
        ASSERT_EQ(atStep.count(Step()), 1U) << trace;
        text = atStep[Step()];
        trace += (back ? ", Undo: " : ", Redo: ") + Seen(text);
        ASSERT_EQ(edit.toPlainText(), Shown(text)) << trace;
        ASSERT_EQ(memo->Text(), text) << trace;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 2000);
}

}  // namespace
}  // namespace shell
