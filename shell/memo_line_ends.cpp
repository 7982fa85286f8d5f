#include "shell/memo_line_ends.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace shell {
namespace {

constexpr char16_t kParagraphSeparator = u'\u2029';

bool IsBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == kParagraphSeparator; }

// A break the box would not give back as it is: a lone CR or a paragraph separator.
bool HasOwnBreak(const std::u16string& text) {
  return text.find_first_of(u"\r\u2029") != std::u16string::npos;
}

// Whether the box shows the memo's character `kept` as `shown`.
bool ShownAs(char16_t kept, char16_t shown) { return IsBreak(kept) ? shown == kParagraphSeparator : kept == shown; }

// Whether the box shows the memo text `kept` as `box`.
bool ShowsAs(const std::u16string& kept, const std::u16string& box) {
  return kept.size() == box.size() && std::equal(kept.begin(), kept.end(), box.begin(), ShownAs);
}

std::size_t Distance(std::size_t a, std::size_t b) { return a < b ? b - a : a - b; }

}  // namespace

std::u16string MemoLineEnds::Show(std::u16string text) {
  kept_.clear();
  keptChars_ = 0;
  step_ = 0;
  knownFrom_ = 0;
  knownTo_ = std::u16string::npos;
  text_ = text;
  for (char16_t& c : text)
    if (IsBreak(c)) c = u'\n';
  return text;
}

void MemoLineEnds::StepAdded(std::size_t step) {
  const std::size_t before = step_;
  ForgetAbove(before);  // what was undone cannot be redone any more
  step_ = step;
  Keep(before, text_);
}

void MemoLineEnds::Changed(const std::u16string& box, std::size_t from, std::size_t step) {
  if (step != step_) {  // Undo or Redo
    const std::size_t left = step_;
    step_ = step;
    Keep(left, text_);
    if (Take(step, box)) return;
  } else {
    ForgetAbove(step_);  // an edit: the box has nothing to redo any more
  }
  Edit(box, from);
}

void MemoLineEnds::Keep(std::size_t step, const std::u16string& text) {
  if (auto it = kept_.find(step); it != kept_.end()) {
    keptChars_ -= it->second.size();
    kept_.erase(it);
  }
  if (!HasOwnBreak(text)) return;
  keptChars_ += text.size();
  kept_.emplace(step, text);  // a copy only of a text kept
  // Within the bound, the texts farthest from the box's step go first, and with them the steps
  // beyond them.
  while (!kept_.empty() && (kept_.size() > kEarlier || keptChars_ > kEarlierChars)) {
    const auto lowest = kept_.begin();
    const auto highest = std::prev(kept_.end());
    const auto far = Distance(lowest->first, step_) >= Distance(highest->first, step_) ? lowest : highest;
    if (far->first < step_)
      knownFrom_ = std::max(knownFrom_, far->first + 1);
    else if (far->first > step_)
      knownTo_ = std::min(knownTo_, far->first - 1);
    keptChars_ -= far->second.size();
    kept_.erase(far);
  }
}

void MemoLineEnds::ForgetAbove(std::size_t step) {
  for (auto it = kept_.upper_bound(step); it != kept_.end(); it = kept_.erase(it)) keptChars_ -= it->second.size();
  knownTo_ = std::u16string::npos;  // the steps still to come are followed as they are made
}

bool MemoLineEnds::Take(std::size_t step, const std::u16string& box) {
  if (const auto it = kept_.find(step); it != kept_.end()) {
    keptChars_ -= it->second.size();
    const bool same = ShowsAs(it->second, box);
    if (same) text_ = std::move(it->second);
    kept_.erase(it);
    return same;
  }
  if (step < knownFrom_ || step > knownTo_) return false;
  text_ = box;  // a text without a break of its own
  std::replace(text_.begin(), text_.end(), kParagraphSeparator, u'\n');
  return true;
}

void MemoLineEnds::Edit(const std::u16string& box, std::size_t from) {
  if (ShowsAs(text_, box)) return;
  // The change starts at `from` at the latest; where the same character stands on either side
  // of it (one break of two, say), the stretch is the one the box says it changed.
  const std::size_t limit = std::min({from, text_.size(), box.size()});
  std::size_t before = 0;
  while (before < limit && ShownAs(text_[before], box[before])) ++before;
  std::size_t after = 0;
  while (after < text_.size() - before && after < box.size() - before &&
         ShownAs(text_[text_.size() - 1 - after], box[box.size() - 1 - after]))
    ++after;
  std::u16string made = box.substr(before, box.size() - before - after);
  std::replace(made.begin(), made.end(), kParagraphSeparator, u'\n');
  text_.replace(before, text_.size() - before - after, made);
}

}  // namespace shell
