/*
 * Stores statement records and gives access to them: kind queries and names, and a lazily made
 * extra record per statement for line, generated text, fixups, problems and data. It also keeps
 * the store's deduplicated texts and its file-name table, and walks chains of statements spread
 * over the store. A statement's ref_ word is tagged. With the low bit set it points to the extra
 * record. Otherwise it holds the line itself, either as a pointer to kept text ending in a line
 * feed, or as a place shifted left by one when the store keeps no lines. A line given by place is
 * read again through the source reader on first use, then cached as text. A chain is a list of
 * runs of store indices, walked in stretches of neighbouring records.
 */
#include "assembler/statements.h"
#include "assembler/assembly.h"
#include "assembler/diagnostics.h"
#include "assembler/source_files.h"

#include <cstring>
#include <string.h>  // rawmemchr

namespace aq71 {

// These kinds make no code; every other kind gives false.
bool is_no_code_kind(StatementKind kind) {
  switch (kind) {
    case StatementKind::Nothing:
    case StatementKind::Failed:
    case StatementKind::LabelDefinition:
    case StatementKind::Declaration:
    case StatementKind::SegmentDeclaration:
    case StatementKind::PageBreak:
    case StatementKind::Comment:
    case StatementKind::ModuleStart:
    case StatementKind::ModuleEnd:
      return true;
    default:
      return false;
  }
}

const char* statement_kind_name(StatementKind kind) {
  switch (kind) {
    case StatementKind::Nothing:
      return "nothing";
    case StatementKind::Failed:
      return "failed";
    case StatementKind::LabelDefinition:
      return "label definition";
    case StatementKind::Declaration:
      return "declaration";
    case StatementKind::SegmentDeclaration:
      return "segment declaration";
    case StatementKind::PageBreak:
      return "page break";
    case StatementKind::Comment:
      return "comment";
    case StatementKind::ModuleStart:
      return "module start";
    case StatementKind::ModuleEnd:
      return "module end";
    case StatementKind::AbsoluteLocation:
      return "absolute location";
    case StatementKind::Location:
      return "location";
    case StatementKind::Instruction:
      return "instruction";
    case StatementKind::Storage:
      return "storage";
    case StatementKind::Alignment:
      return "alignment";
    case StatementKind::RestartOffset:
      return "restart";
  }
  // Reached only for a value outside the enumeration.
  return "?";
}

const StatementData Statement::kNoData{};
const ProblemLines Statement::kNoProblems{};

InstrEntryRef& InstrEntryRef::operator=(const InstrEntry* entry) {
  // Stores index plus one, so 0 means no entry: the third entry of kInstrEntries is stored as 3,
  // and one holds() rejects as 0.
  index_ = holds(entry) ? static_cast<std::uint8_t>(entry - kInstrEntries.data() + 1) : 0;
  return *this;
}

namespace {

std::string_view generated_text_at(const char* kept) {
  std::uint32_t size;
  // memcpy reads the 4-byte length wherever it lies, needing no alignment.
  std::memcpy(&size, kept, sizeof size);
  return {kept + sizeof size, size};
}

}  // namespace

StatementExtra& Statement::extra(StatementStore& store) const {
  if (StatementExtra* x = extra_record()) return *x;
  StatementExtra& x = store.make_extra();
  // The line word moves into the record. A place gets its low bit set there, because inside a
  // record the low bit, not the store, tells a place from a pointer.
  x.line = ref_ && !store.keeps_lines() ? ref_ | 1u : ref_;
  // The tag bit on the record's address requires records to lie at even addresses.
  ref_ = reinterpret_cast<std::uintptr_t>(&x) | 1u;
  return x;
}

std::string_view Statement::text(StatementStore& store) const {
  const StatementExtra* x = extra_record();
  const std::uintptr_t word = x ? x->line : ref_;
  // Without a record, a word is a place exactly when the store keeps no lines.
  const bool place = x ? (word & 1u) != 0 : !store.keeps_lines();
  if (!word) return {};
  if (place) {
    const std::string_view kept = store.line_again(word >> 1);
    // The copy is cached untagged, so later calls take the pointer road. Example: place 40 is
    // stored as 80, or as 81 in a record, and shifting right gives 40 either way.
    extra(store).line = reinterpret_cast<std::uintptr_t>(kept.data());
    return kept;
  }
  const char* text = reinterpret_cast<const char*>(word);
  // Kept lines always end in a line feed, which keep_text adds, so the search needs no bound and
  // the view includes the feed.
  const char* end = static_cast<const char*>(rawmemchr(text, '\n'));
  return {text, static_cast<std::size_t>(end - text) + 1};
}

void Statement::set_kept_line(StatementStore& store, std::string_view line, std::uint64_t place) {
  // Place 0 gives word 0, which text() returns as an empty line.
  const std::uintptr_t word = store.keeps_lines() ? reinterpret_cast<std::uintptr_t>(store.keep_line(line).data())
                                                  : static_cast<std::uintptr_t>(place << 1);
  // Only a non-zero word is tagged, so 0 keeps meaning no line.
  if (StatementExtra* x = extra_record())
    x->line = word && !store.keeps_lines() ? word | 1u : word;
  else
    ref_ = word;
}

SourceRef Statement::source(StatementStore& store) const { return {store.file_name(file), line, text(store)}; }

ProblemSite Statement::site(StatementStore& store) const {
  ProblemSite site;
  site.where = source(store);
  site.columns = {columns[0], columns[1], columns[0]};
  // The record must exist so the site can write problems back through keep.
  StatementExtra& x = extra(store);
  site.problems = x.problems;
  site.keep = &x.problems;
  return site;
}

std::string_view Statement::generated_text() const {
  const StatementExtra* x = extra_record();
  return x && x->generated ? generated_text_at(x->generated) : std::string_view();
}

void Statement::set_generated_text(StatementStore& store, const char* kept) {
  // A null text makes no record when there is none to clear.
  if (kept || extra_record()) extra(store).generated = kept;
}

void Statement::set_fixups(StatementStore& store, const Fixup* fixups, std::uint8_t count) {
  code.fixup_count = count;
  // The count lives in the code itself; a record is made only to hold a pointer or to clear an old
  // one.
  if (fixups || extra_record()) extra(store).fixups = fixups;
}

StatementData& Statement::data(StatementStore& store) {
  StatementExtra& x = extra(store);
  if (!x.data) x.data = &store.make_data();
  return *x.data;
}

const Fixup* StatementStore::keep_fixups(const Fixup* fixups, std::size_t count) {
  // No fixups give nullptr; otherwise the first count, at most two, are copied into a new pair.
  if (count == 0) return nullptr;
  std::array<Fixup, 2>& kept = fixups_.emplace_back();
  for (std::size_t i = 0; i < count && i < kept.size(); ++i) kept[i] = fixups[i];
  return kept.data();
}

// A name other than the one kept last: one of few.
std::uint16_t StatementStore::keep_other_file_name(std::string_view name) {
  // Index 0 is reserved for no name, and an empty name maps to it.
  if (name.empty()) return 0;
  if (file_names_.empty()) file_names_.emplace_back();  // index 0: no name
  std::size_t index = file_names_.size() - 1;
  while (index > 0 && file_names_[index] != name) --index;
  if (index == 0) {
    // Indices must fit 16 bits: at size 0xFFFF the new index is still 0xFFFF, and one more name is
    // an error.
    if (file_names_.size() > 0xFFFF) internal_error_A01(run_, "keep_file_name", "Too many source file names", 0, 0);
    file_names_.emplace_back(name);
    index = file_names_.size() - 1;
  }
  last_file_name_ = static_cast<std::uint16_t>(index);
  last_name_ = file_names_[index];
  return last_file_name_;
}

const char* StatementStore::file_name(std::uint16_t index) const {
  // An index out of range gives an empty name.
  return index < file_names_.size() ? file_names_[index].c_str() : "";
}

std::string_view StatementStore::keep_line(std::string_view line) { return keep_text(line, last_line_); }

std::string_view StatementStore::line_again(std::uint64_t place) {
  // A line the reader can no longer give comes back empty and is kept as a lone line feed.
  return keep_line(source_reader(run_).line_at(place));
}

// A generated line is kept behind its length (4 bytes), so that a statement holds one pointer.
const char* StatementStore::keep_generated_line(std::string_view line) {
  const bool ended = !line.empty() && line.back() == '\n';
  // The size counts a line feed added when it is missing: "ab" has size 3 and is kept as "ab\n".
  const std::uint32_t size = static_cast<std::uint32_t>(line.size() + (ended ? 0 : 1));
  // Equal size and equal line bytes mean the same text, the added feed being the only other byte,
  // so the last copy is reused.
  if (last_generated_) {
    const std::string_view last = generated_text_at(last_generated_);
    if (last.size() == size && last.compare(0, line.size(), line) == 0) return last_generated_;
  }
  char head[sizeof size];
  std::memcpy(head, &size, sizeof size);
  // The length head and the text are kept together; the returned pointer is the head's, which
  // generated_text_at reads back.
  return last_generated_ = lines_.keep_after(std::string_view(head, sizeof head), line, ended ? 0 : '\n').data();
}

std::string_view StatementStore::keep_text(std::string_view line, std::string_view& last) {
  const bool ended = !line.empty() && line.back() == '\n';
  const std::size_t size = line.size() + (ended ? 0 : 1);
  // A line repeating the text kept last costs nothing; the feed check rejects a last text that
  // does not end in one.
  if (last.size() == size && last.back() == '\n' && last.compare(0, line.size(), line) == 0) return last;
  // Statement::text reads a word with a clear low bit as a pointer, so kept text must lie at an
  // even address.
  last = lines_.keep_even(line, ended ? 0 : '\n');
  return last;
}

StatementStore& statement_store(Assembly& run) { return run.part<StatementStore>(); }

StatementRange::iterator StatementRange::begin() const {
  // An empty range gives a default iterator.
  return count_ ? iterator(store_->cursor(first_), count_) : iterator();
}

Statement* StatementRange::operator[](std::size_t i) const { return &store_->at(first_ + i); }

void StatementChain::append_run(const StatementStore& store, std::size_t index) {
  store_ = &store;
  // Store indices must fit 32 bits, and each call adds a run of one record.
  if (index > UINT32_MAX) internal_error_A01(store.run(), "StatementChain", "Too many statements", 0, 0);
  runs_.push_back({static_cast<std::uint32_t>(index), 1});
}

std::size_t StatementChain::size() const {
  std::size_t n = 0;
  for (const Run& r : runs_) n += r.count;
  return n;
}

StatementChain::iterator StatementChain::begin() const {
  if (runs_.empty()) return end();
  iterator it;
  it.chain_ = this;
  it.run_ = 0;
  it.left_ = runs_[0].count;
  it.next_ = runs_[0].first;
  // next_span turns the first run's start into a stretch of neighbouring records.
  return it.next_span();
}

StatementChain::iterator StatementChain::end() const {
  iterator it;
  it.chain_ = this;
  // End stands past the last run and has no stretch.
  it.run_ = runs_.size();
  return it;
}

StatementChain::iterator& StatementChain::iterator::skip(std::size_t count) {
  while (count > 0 && at_) {
    const std::size_t here = static_cast<std::size_t>(span_end_ - at_);
    if (count < here) {
      at_ += count;
      return *this;
    }
    count -= here;
    // The rest of the run beyond this stretch is passed by its places alone.
    const std::uint32_t passed = count < left_ ? static_cast<std::uint32_t>(count) : left_;
    left_ -= passed;
    next_ += passed;
    count -= passed;
    // Example: 3 records left in the stretch, left_ 10, count 7. Count becomes 4, next_ moves 4,
    // left_ becomes 6, and next_span loads a stretch from there.
    next_span();
  }
  return *this;
}

StatementChain::iterator& StatementChain::iterator::next_span() {
  // Exhausted runs are passed over; past the last run the pointers become null, marking the end.
  while (left_ == 0) {
    if (++run_ >= chain_->runs_.size()) {
      at_ = span_end_ = nullptr;
      return *this;
    }
    left_ = chain_->runs_[run_].count;
    next_ = chain_->runs_[run_].first;
  }
  const auto [first, available] = chain_->store_->neighbours(next_);
  // neighbours gives the record at next_ and how many lie next to it in memory; the stretch takes
  // no more than the run has left.
  const std::uint32_t taken = available < left_ ? static_cast<std::uint32_t>(available) : left_;
  left_ -= taken;
  next_ += taken;
  at_ = first;
  span_end_ = first + taken;
  return *this;
}

}  // namespace aq71
