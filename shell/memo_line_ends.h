#pragma once
// The memo box shows a LF, a lone CR and a paragraph separator (U+2029) of the memo alike, as
// a paragraph break: the text box splits its paragraphs at every one of them, so its text no
// longer tells which of them a break was. MemoLineEnds keeps the memo's text beside the box's,
// character for character, and follows each change the box reports, so that a break the user
// did not touch comes back as it was read, and one the user made is a LF. It follows the box's
// undo steps as well: Undo and Redo give back the text of the step they go to, every break as
// it was then.

#include <cstddef>
#include <map>
#include <string>

namespace shell {

class MemoLineEnds {
 public:
  // Keeps the memo `text` (UTF-16, as read: LF line ends, a lone CR, U+2029) and returns the
  // text for the box: every break a LF of its own, so that each makes one paragraph break. The
  // box takes it with no undo step (step 0).
  std::u16string Show(std::u16string text);

  // The box made a new undo step, `step` being the count of its undo steps with it (an edit
  // follows, which Changed reports). The text until now is the one this step undoes to.
  void StepAdded(std::size_t step);

  // Follows a change of the box that begins at `from` (npos: anywhere), `box` being the box's
  // text after it with its paragraph breaks as U+2029 and `step` the count of its undo steps.
  // A change that moves to another step is an Undo or a Redo: the text becomes the one of that
  // step. Any other is an edit: the kept text before and after the changed stretch stays as it
  // is, and the stretch is the box's, each break in it a LF.
  void Changed(const std::u16string& box, std::size_t from, std::size_t step);

  // The memo's text: the box's characters, each break as it was read or a LF where the user
  // made it.
  const std::u16string& Text() const { return text_; }

 private:
  // Texts of other steps are kept only while they hold a break of their own (a lone CR, U+2029):
  // any other is the box's with LF breaks. Of those, no more than kEarlier texts and
  // kEarlierChars characters, the ones nearest the step the box is at.
  static constexpr std::size_t kEarlier = 100;
  static constexpr std::size_t kEarlierChars = std::size_t{1} << 22;

  void Keep(std::size_t step, const std::u16string& text);
  void ForgetAbove(std::size_t step);
  bool Take(std::size_t step, const std::u16string& box);
  void Edit(const std::u16string& box, std::size_t from);

  std::u16string text_;
  std::size_t step_ = 0;                        // the box's undo step that text_ is the text of
  std::map<std::size_t, std::u16string> kept_;  // the texts of other steps, where kept
  std::size_t keptChars_ = 0;
  // The steps whose text is known: kept, or else the box's. Those beyond were given up to keep
  // within the bound; going to one of them, the text follows the box's change as an edit does.
  std::size_t knownFrom_ = 0;
  std::size_t knownTo_ = std::u16string::npos;
};

}  // namespace shell
