// Preprocessor of aq71 (see preprocessor.h).
#include "assembler/preprocessor.h"
#include "assembler/assembly.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <deque>
#include <vector>

#include "assembler/define_expansion.h"
#include "assembler/diagnostics.h"
#include "assembler/expressions.h"
#include "assembler/ident_tree.h"
#include "assembler/macros.h"
#include "assembler/operand_grammar.h"
#include "assembler/run_settings.h"
#include "assembler/scanner.h"
#include "assembler/source_files.h"

namespace aq71 {

namespace {

// pp_define's next() counts every character it consumes against this limit. The first character
// past it reports error 20 once and stops the body loop, so the define is not stored. pp_error
// also cuts its message text to this many characters.
constexpr std::size_t BODY_LINE_LIMIT = 507;  // characters of a #define line after "define"
// include_name follows a chain of object-like defines at most this many times and then gives up,
// so a name defined as itself ends the search instead of looping.
constexpr int INCLUDE_NAME_EXPANSIONS = 100;  // #include NAME: defines looked through

// Flags of a directive.
constexpr unsigned NAME_CHECK = 1;  // a blank and an identifier must follow the directive
// pp_dispatch_A02 assigns the handler's return value to PpState::active, even when the handler
// returned early after an error.
constexpr unsigned SETS_STATE = 4;  // the handler's result becomes the active state
// Checked after the handler by rest_is_blank; error 19 is reported only when no error was already
// reported on the line.
constexpr unsigned LINE_END = 32;   // only blanks may follow

// One instance per Assembly, reached through pp(); it holds the conditional stack and the define
// records shared by the handlers, the dispatcher and the scanner hooks.
struct PpState {
  explicit PpState(Assembly& run)
      : tree(ident_tree(run)),
        settings(aq71::settings(run)),
        reader(source_reader(run)),
        problems(run.part<ProblemHooks>()) {}
  // 1 while lines are assembled and 0 while they are skipped; the scanner reads it through the
  // preprocessor_active hook after each '#' line.
  int active = 1;
  std::vector<unsigned char> if_stack;  // state of the enclosing level per open level
  std::vector<int> else_counts;         // #else lines met per open level
  std::deque<DefineRec> records;        // never freed: nodes of removed names keep pointers
  // Set by install_preprocessor; until then line_text falls back to the source reader's line
  // number.
  Scanner* scanner = nullptr;
  // Filled once by init_preprocessor_A02 through localtime_r, so __DATE__ and __TIME__ give the
  // same text for the whole run.
  std::tm start{};
  bool line_error = false;  // an error was reported on this '#' line
  IdentTree& tree;
  RunSettings& settings;
  SourceReader& reader;
  ProblemHooks& problems;
};

// Every helper reaches the shared state through this one accessor, keyed by the Assembly.
PpState& pp(Assembly& run) { return run.part<PpState>(); }

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\f'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool at_line_end(int c) { return c == '\n' || c == -1; }
// '$' may continue a name but never start one; '.' and '@' are decided by ident_part.
bool ident_start(int c) { return is_letter(c) || c == '_' || c == '?'; }
// '.' and '@' count as name characters only when the identifier tree has them registered as such.
bool ident_part(const IdentTree& tree, int c) {
  if (is_letter(c) || is_digit(c) || c == '_' || c == '?' || c == '$') return true;
  return (c == '.' || c == '@') && tree.is_ident_char(static_cast<unsigned char>(c));
}

void skip_line_blanks(Scanner& sc) {
  while (is_blank(sc.current_char())) sc.getch();
}

// The whole word is always consumed, so the scanner ends up after it. Only the first 255
// characters are kept; for a 300-character name the last 45 are dropped.
std::string read_ident(Scanner& sc) {
  const IdentTree& tree = pp(sc.run()).tree;
  std::string name;
  while (ident_part(tree, sc.current_char())) {
    if (name.size() < 255) name += static_cast<char>(sc.current_char());
    sc.getch();
  }
  return name;
}

// A comment that ends the line: ';' after blanks, or "//".
bool comment_follows(Scanner& sc, bool after_blank) {
  // A ';' starts a comment only after a blank, so "x;y" stays part of the text while "x ;y" ends
  // it. "//" needs no blank.
  int c = sc.current_char();
  if (c == ';' && after_blank) return true;
  return c == '/' && sc.peek() == '/';
}

// Only blanks (and a comment) up to the line end.
bool rest_is_blank(Scanner& sc) {
  // The blank test is made before skipping, so in "#endif;" the ';' right after the word is no
  // comment and the line fails the LINE_END check.
  bool blank = is_blank(sc.current_char());
  skip_line_blanks(sc);
  return at_line_end(sc.current_char()) || comment_follows(sc, blank);
}

// A deque never moves existing elements on emplace_back, so the DefineRec pointers that symbol
// nodes hold stay valid as records are added.
DefineRec* new_record(PpState& s) { return &s.records.emplace_back(); }

// The node a #define of this name hangs on (entered when absent).
SymbolNode* define_node(IdentTree& tree, std::string_view name) {
  // In a case-insensitive tree a #define name is stored in upper case; find_define tries the exact
  // spelling first and then the upper-case one.
  std::string stored = tree.case_sensitive ? std::string(name) : upper_ascii(name);
  return tree.enter(stored, false, false).node;
}

// ---- predefined symbols ------------------------------------------------------------------------

std::string quoted_file_name(const PpState& s) {
  // Backslashes and double quotes are escaped, and other bytes go through printable_char. The
  // length test runs before each character, so the text stops once it reaches 80 characters and
  // the closing quote is still appended. For example, a\b.s becomes "a\\b.s".
  const std::string& name = s.reader.file_name();
  std::string out = "\"";
  for (unsigned char c : name) {
    if (out.size() >= 80) break;
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += printable_char(c);
    }
  }
  out += '"';
  return out;
}

// Start of the run, or the fixed date of -c# (28 Nov 1990, 13:37:00).
std::tm run_start(const PpState& s) {
  // The fields the fixed date does not set stay zero, so its seconds print as 00.
  if (!s.settings.fixed_date) return s.start;
  std::tm t{};
  t.tm_mday = 28;
  t.tm_mon = 10;
  t.tm_year = 90;
  t.tm_hour = 13;
  t.tm_min = 37;
  return t;
}

std::string date_text(const PpState& s) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::tm t = run_start(s);
  const char* month = t.tm_mon >= 0 && t.tm_mon < 12 ? kMonths[t.tm_mon] : "???";
  char buf[40];
  // The day is padded with a space to two places and the year is tm_year + 1900, so day 5 prints
  // as " 5".
  std::snprintf(buf, sizeof buf, "\"%s %2d %4d\"", month, t.tm_mday, t.tm_year + 1900);
  return buf;
}

std::string time_text(const PpState& s) {
  const std::tm t = run_start(s);
  char buf[40];
  std::snprintf(buf, sizeof buf, "\"%02d:%02d:%02d\"", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

std::string line_text(const PpState& s) {
  // The installed scanner's line takes precedence over the reader's, so __LINE__ follows the
  // scanner's position inside pushed text.
  long line = s.scanner ? s.scanner->line_number() : s.reader.line_number();
  return std::to_string(line);
}

std::string tid_text(const PpState& s) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%1ld", static_cast<long>(target_id(s.settings)));
  return buf;
}

// A predefined name stores a function instead of a body, marked with DEFINE_PREDEFINED, so its
// text is produced when the function is called rather than when the name is defined.
void predefine(PpState& s, std::string_view name, std::function<std::string()> value) {
  SymbolNode* node = s.tree.enter(name, false, false).node;
  // An existing define of the name is kept. Since init_preprocessor_A02 runs again on every
  // define_symbol_A02 and undefine_symbol_A02 call, this also keeps repeated calls from adding
  // records.
  if (node->define) return;
  DefineRec* d = new_record(s);
  d->param_count = DEFINE_PREDEFINED;
  d->value = std::move(value);
  node->define = d;
}

// ---- the #if stack -------------------------------------------------------------------------

void push_condition(PpState& s, bool condition) {
  // At the depth limit error 11 is reported and nothing is pushed.
  if (static_cast<int>(s.if_stack.size()) >= MAX_IF_DEPTH) {
    report_error(s.tree.run(), 11, {}, MAX_IF_DEPTH);
    return;
  }
  // Each entry is the enclosing state. 0 means the enclosing block is skipped, so no branch can be
  // taken. 1 means a branch is being or was taken. 3 (bit 2 set) means the enclosing block is
  // active but no branch has been true yet.
  s.if_stack.push_back(static_cast<unsigned char>(s.active));
  s.else_counts.push_back(0);
  if (s.active == 1 && !condition) {
    s.if_stack.back() = 3;
    s.active = 0;
  }
}

// A stray #elif, #else or #endif is reported only when the ifdef_matching setting is on; otherwise
// it passes silently.
void unmatched(const PpState& s) {
  if (s.settings.ifdef_matching) report_error(s.tree.run(), 24);
}

// Reads an #if or #elif expression up to the line end.
bool evaluate_condition(Scanner& sc) {
  // Any nonzero 32-bit value counts as true.
  std::int32_t v = parse_absolute_expression_A08(sc, false, false);
  return v != 0;
}

// ---- handlers ----------------------------------------------------------------------------------

// Reads the #define line from the name on. Returns false after an error (nothing is stored).
int pp_define(Scanner& sc) {
  // pp_dispatch_A02 has already checked, through NAME_CHECK, that a blank and a name start follow
  // "define". The return value is ignored because the directive does not set the state.
  PpState& s = pp(sc.run());
  std::size_t read_count = 0;
  bool too_long = false;
  // Every character of the line is consumed through this lambda, so the length limit covers the
  // name, the formals and the body alike.
  auto next = [&] {
    if (++read_count > BODY_LINE_LIMIT && !too_long) {
      too_long = true;
      report_error(sc.run(), 20, {}, 512);
    }
    sc.getch();
  };
  auto ident = [&] {
    std::string name;
    while (ident_part(s.tree, sc.current_char())) {
      if (name.size() < 255) name += static_cast<char>(sc.current_char());
      next();
    }
    return name;
  };
  auto blanks = [&] {
    bool any = false;
    while (is_blank(sc.current_char())) {
      any = true;
      next();
    }
    return any;
  };

  // A '(' counts as a parameter list only when it follows the name directly: "F(x)" declares one
  // formal, while "F (x)" is an object-like define whose body is "(x)".
  std::string name = ident();
  int params = DEFINE_OBJECT;
  std::vector<std::string> formals;
  if (sc.current_char() == '(') {
    next();
    blanks();
    // "F()" gives zero formals, which is not the same as an object-like define.
    if (sc.current_char() == ')') {
      next();
    } else {
      for (;;) {
        blanks();
        if (!ident_start(sc.current_char())) {
          report_error(sc.run(), 16);
          return 0;
        }
        std::string f = ident();
        // The limit is checked after the formal is read, so the formal that would exceed
        // MAX_FORMALS reports error 21.
        if (static_cast<int>(formals.size()) >= MAX_FORMALS) {
          report_error(sc.run(), 21, {}, MAX_FORMALS);
          return 0;
        }
        // A repeated formal, as in "F(a,a)", reports error 22 and nothing is stored.
        for (const std::string& g : formals)
          if (g == f) {
            report_error(sc.run(), 22, f);
            return 0;
          }
        formals.push_back(f);
        blanks();
        if (sc.current_char() == ',') {
          next();
          continue;
        }
        if (sc.current_char() == ')') {
          next();
          break;
        }
        report_error(sc.run(), 23);
        return 0;
      }
    }
    params = static_cast<int>(formals.size());
    // After ')' only a blank or the line end may follow, so "F(x)y" reports error 10.
    if (!is_blank(sc.current_char()) && !at_line_end(sc.current_char())) {
      report_error(sc.run(), 10);
      return 0;
    }
  } else if (!is_blank(sc.current_char()) && !at_line_end(sc.current_char())) {
    report_error(sc.run(), 10);
    return 0;
  }

  // The body.
  std::string body;
  // Runs of blanks collapse to one space, added only between two pieces and only once the body is
  // non-empty. Leading and trailing blanks are therefore dropped: "  a   b  " becomes "a b".
  bool pending_blank = false;
  auto append = [&](std::string_view text) {
    if (pending_blank && !body.empty()) body += ' ';
    pending_blank = false;
    body += text;
  };
  // Returns the formal's 1-based position, which goes into the marker byte; 0 means the word is no
  // formal.
  auto formal_index = [&](const std::string& word) {
    for (std::size_t i = 0; i < formals.size(); ++i)
      if (formals[i] == word) return static_cast<int>(i + 1);
    return 0;
  };
  blanks();
  while (!at_line_end(sc.current_char()) && !too_long) {
    int c = sc.current_char();
    if (is_blank(c)) {
      blanks();
      // A blank followed by ';' or "//" ends the body; a ';' with no blank before it falls through
      // and is kept as text.
      if (comment_follows(sc, true)) break;
      pending_blank = true;
      continue;
    }
    if (c == '/' && sc.peek() == '/') break;
    // A block comment inside the body is dropped and counts as one blank. If it runs to the line
    // end, the body ends there.
    if (c == '/' && sc.peek() == '*') {
      next();
      next();
      while (!at_line_end(sc.current_char())) {
        if (sc.current_char() == '*' && sc.peek() == '/') {
          next();
          next();
          break;
        }
        next();
      }
      pending_blank = true;
      continue;
    }
    // '#' and "##" work as operators only in function-like defines; the params < 0 tests pick out
    // object-like ones.
    if (c == '#') {
      next();
      if (sc.current_char() == '#') {
        next();
        // In an object-like body "##" is dropped with warning 7 and the text around it is kept.
        if (params < 0) {
          report_warning(sc.run(), 7);
          continue;
        }
        // "##" clears the pending blank and skips the blanks after it, so the pieces touch: "x ##
        // y" is stored as the two formal markers side by side.
        pending_blank = false;
        blanks();
        continue;
      }
      // In an object-like body a lone '#' is dropped with warning 7.
      if (params < 0) {
        report_warning(sc.run(), 7);
        continue;
      }
      bool gap = blanks();
      if (ident_start(sc.current_char())) {
        std::string word = ident();
        if (int n = formal_index(word)) {
          // "#x" is stored as a quoted marker: a quote, FORMAL_MARK, the formal's index and a
          // quote, four bytes in all.
          char mark[4] = {'"', FORMAL_MARK, static_cast<char>(n), '"'};
          append(std::string_view(mark, 4));
          continue;
        }
        // '#' before a word that is no formal reports warning 7 and keeps the word without the
        // '#'.
        report_warning(sc.run(), 7);
        if (gap) pending_blank = true;
        append(word);
        continue;
      }
      report_warning(sc.run(), 7);
      if (gap) pending_blank = true;
      continue;
    }
    // Literals are copied verbatim with their escapes, so formals and comment signs inside them
    // are left alone. An unclosed literal ends at the line end.
    if (c == '"' || c == '\'') {
      std::string lit(1, static_cast<char>(c));
      next();
      while (!at_line_end(sc.current_char())) {
        int d = sc.current_char();
        lit += static_cast<char>(d);
        next();
        // A backslash takes the next character with it, so \" does not close a "..." literal.
        if (d == '\\' && !at_line_end(sc.current_char())) {
          lit += static_cast<char>(sc.current_char());
          next();
          continue;
        }
        if (d == c) break;
      }
      append(lit);
      continue;
    }
    if (is_digit(c) || ((c == '$' || c == '%' || c == '@') && is_digit(sc.peek())) ||
        (c == '$' && std::isxdigit(sc.peek()))) {
      // Numbers are copied whole, so that a suffix or hex digit is never taken for a formal.
      std::string num(1, static_cast<char>(c));
      next();
      while (is_letter(sc.current_char()) || is_digit(sc.current_char()) || sc.current_char() == '_') {
        num += static_cast<char>(sc.current_char());
        next();
      }
      append(num);
      continue;
    }
    // A formal in the body becomes two bytes, FORMAL_MARK and its 1-based index; other words are
    // copied as they are.
    if (ident_start(c)) {
      std::string word = ident();
      if (int n = formal_index(word)) {
        char mark[2] = {FORMAL_MARK, static_cast<char>(n)};
        append(std::string_view(mark, 2));
        continue;
      }
      append(word);
      // A quoted radix number (H'1F): its digits are no formals.
      if (word.size() == 1 && sc.current_char() == '\'' &&
          std::string_view("BDHXOQbdhxoq").find(word[0]) != std::string_view::npos) {
        std::string num(1, '\'');
        next();
        while (is_letter(sc.current_char()) || is_digit(sc.current_char())) {
          num += static_cast<char>(sc.current_char());
          next();
        }
        // The quoted digits go straight into the body, with no blank before them, so H'1F stays
        // one piece even when F is a formal.
        body += num;
      }
      continue;
    }
    // Any other character is copied on its own.
    append(std::string(1, static_cast<char>(c)));
    next();
  }
  // After an error on this '#' line, or an overlong line, nothing is stored; the whole line has
  // still been read.
  if (too_long || s.line_error) return 0;
  // Inside a skipped block the line is parsed and checked, but not stored.
  if (s.active != 1) return 0;

  SymbolNode* node = define_node(s.tree, name);
  DefineRec* old = node->define;
  // Redefining a name with a different parameter count or body reports warning 9; an identical
  // redefinition is silent. The old record stays in the deque.
  if (old && (old->param_count != params || old->body != body)) report_warning(sc.run(), 9, name);
  DefineRec* d = new_record(s);
  d->param_count = params;
  d->body = std::move(body);
  // The file index comes from the tree's environment, which the scanner set when it read the
  // directive word.
  d->origin_line = sc.line_number();
  d->origin_file = s.tree.env.file_index;
  node->define = d;
  return 0;
}

// The name is read even in a skipped block so that the LINE_END check still sees the rest of the
// line. The return value of undefine_symbol_A02 is ignored, so undefining an unknown name is
// silent.
int pp_undef(Scanner& sc) {
  std::string name = read_ident(sc);
  if (pp(sc.run()).active == 1) undefine_symbol_A02(sc.run(), name);
  return 0;
}

int pp_if(Scanner& sc) {
  PpState& s = pp(sc.run());
  // With no blank after "if", error 10 is reported and a false level is still pushed, so the
  // matching #endif stays balanced.
  if (!is_blank(sc.current_char())) {
    report_error(sc.run(), 10);
    push_condition(s, false);
    return s.active;
  }
  // Inside a skipped block the expression is never evaluated. The scanner skips the rest of the
  // line after the hook returns.
  bool condition = s.active == 1 && evaluate_condition(sc);
  push_condition(s, condition);
  return s.active;
}

int pp_ifdef(Scanner& sc, bool wanted) {
  // The name is only looked up: a name never seen leaves no trace in the tree.
  std::string name = read_ident(sc);
  PpState& s = pp(sc.run());
  // find_define follows the same exact-then-upper-case lookup as expansion. The condition is
  // ignored by push_condition when the enclosing block is skipped.
  bool defined = find_define(sc.run(), name) != nullptr;
  push_condition(s, defined == wanted);
  return s.active;
}

int pp_elif(Scanner& sc) {
  PpState& s = pp(sc.run());
  // #elif after #else of the same level, or with no open level, counts as unmatched.
  if (s.if_stack.empty() || s.else_counts.back() != 0) {
    unmatched(s);
    return 0;
  }
  unsigned char& entry = s.if_stack.back();
  // Only an entry still waiting (3) reads the expression. After a taken branch, or inside a
  // skipped block, the #elif line is not evaluated and the level stays inactive.
  if (!(entry & 2)) return 0;
  if (evaluate_condition(sc)) {
    // Setting the entry to 1 marks the level's branch as taken, so later #elif and #else lines
    // return 0.
    entry = 1;
    return 1;
  }
  return 0;
}

int pp_else(Scanner& sc) {
  PpState& s = pp(sc.run());
  // The post-increment lets the first #else see 0 and pass, while a second one sees 1 and is
  // unmatched.
  if (s.if_stack.empty() || s.else_counts.back()++ != 0) {
    unmatched(s);
    return 0;
  }
  // The #else branch is active only if no earlier branch of the level was true (entry 3).
  return (s.if_stack.back() & 2) ? 1 : 0;
}

int pp_endif(Scanner& sc) {
  PpState& s = pp(sc.run());
  if (s.if_stack.empty()) {
    unmatched(s);
    // A stray #endif returns 1, so the lines after it stay active.
    return 1;
  }
  // Bit 0 of the entry restores the enclosing state: entries 1 and 3 give 1, entry 0 gives 0.
  int state = s.if_stack.back() & 1;
  s.if_stack.pop_back();
  s.else_counts.pop_back();
  return state;
}

int pp_ignore(Scanner&) { return 0; }

int pp_message(Scanner& sc) {
  skip_line_blanks(sc);
  int c = sc.current_char();
  // The text must start with a quote; anything else reports error 0.
  if (c != '"' && c != '\'') {
    report_error(sc.run(), 0);
    return 0;
  }
  // Adjacent literals are one string.
  std::string text;
  // Each literal is read as a preprocessor token. Blanks between literals are skipped, and the
  // loop goes on while another quote follows.
  do {
    int code = sc.get_pp_token_A05();
    if (code != TOK_STRING || !sc.token().string) {
      report_error(sc.run(), 0);
      return 0;
    }
    text += sc.token().string->text;
    skip_line_blanks(sc);
  } while (sc.current_char() == '"' || sc.current_char() == '\'');
  // The message is read and checked in skipped blocks too, but printed only when active.
  if (pp(sc.run()).active == 1) console_printf("#message: %s\n", text.c_str());
  return 0;
}

int pp_error(Scanner& sc) {
  // The rest of the line is taken verbatim, comments included, up to BODY_LINE_LIMIT characters,
  // and reported as error 25 only when active.
  skip_line_blanks(sc);
  std::string text;
  while (!at_line_end(sc.current_char())) {
    if (text.size() < BODY_LINE_LIMIT) text += static_cast<char>(sc.current_char());
    sc.getch();
  }
  if (pp(sc.run()).active == 1) report_error(sc.run(), 25, text);
  return 0;
}

// The name of an #include: <name> or "name", possibly through names defined as such a form.
bool include_name(Scanner& sc, std::string& name, char& form) {
  // A "<...>" or "..." name is read by the scanner directly. A bare word is resolved through
  // object-like defines whose body is such a form.
  int c = sc.current_char();
  if (c == '<' || c == '"') return sc.read_include_name(name, form);
  if (!ident_start(c)) return false;
  std::string word = read_ident(sc);
  const IdentTree& tree = pp(sc.run()).tree;
  // For example, with INC defined as HDR and HDR defined as "x.s", "#include INC" gives x.s after
  // two steps.
  for (int i = 0; i < INCLUDE_NAME_EXPANSIONS; ++i) {
    DefineRec* d = find_define(sc.run(), word);
    if (!d || d->param_count != DEFINE_OBJECT) return false;
    const std::string& body = d->body;
    if (body.empty()) return false;
    // The name runs to the first closing character, and anything after it in the body is ignored.
    // An empty form such as "<>" fails.
    if (body[0] == '<' || body[0] == '"') {
      char close = body[0] == '<' ? '>' : '"';
      std::size_t end = body.find(close, 1);
      if (end == std::string::npos || end == 1) return false;
      name = body.substr(1, end - 1);
      form = body[0];
      return true;
    }
    std::size_t n = 0;
    while (n < body.size() && ident_part(tree, static_cast<unsigned char>(body[n]))) ++n;
    // A body that does not start with a bracket or quote must be one whole identifier to be
    // followed further.
    if (n == 0 || n != body.size()) return false;
    word = body;
  }
  return false;
}

int pp_include(Scanner& sc) {
  // Error 99 is reported while macro_level is above zero.
  if (macro_level(sc.run()) > 0) {
    report_error(sc.run(), 99);
    return 0;
  }
  if (!is_blank(sc.current_char())) {
    report_error(sc.run(), 10);
    return 0;
  }
  PpState& s = pp(sc.run());
  // Inside a skipped block the name is not read; the scanner skips the line.
  if (s.active != 1) return 0;
  skip_line_blanks(sc);
  std::string name;
  // The default form is replaced by include_name on success.
  char form = '"';
  if (!include_name(sc, name, form) || name.empty()) {
    report_error(sc.run(), 3);
    return 0;
  }
  // The second argument tells whether the name was given in quotes rather than in angle brackets.
  s.reader.push_include_file(name, form == '"');
  return 0;
}

// One row of the directive table: the spelling after '#', the flags checked by pp_dispatch_A02,
// and the handler.
struct Directive {
  const char* name;
  unsigned flags;
  int (*handler)(Scanner&);
};

// Lambdas without captures convert to plain function pointers, so #ifdef and #ifndef share
// pp_ifdef with a fixed expectation.
const Directive kDirectives[] = {
    {"define", NAME_CHECK, pp_define},
    {"undef", NAME_CHECK | LINE_END, pp_undef},
    {"if", SETS_STATE, pp_if},
    {"elif", SETS_STATE, pp_elif},
    {"ifdef", NAME_CHECK | LINE_END | SETS_STATE, [](Scanner& sc) { return pp_ifdef(sc, true); }},
    {"ifndef", NAME_CHECK | LINE_END | SETS_STATE, [](Scanner& sc) { return pp_ifdef(sc, false); }},
    {"else", LINE_END | SETS_STATE, pp_else},
    {"endif", LINE_END | SETS_STATE, pp_endif},
    {"line", 0, pp_ignore},
    {"pragma", 0, pp_ignore},
    {"message", LINE_END, pp_message},
    {"error", 0, pp_error},
    {"include", 0, pp_include},
};

// Only the first error of a '#' line is reported (fatal ones always are).
class LineErrorFilter {
 public:
  // For the life of one '#' line the error hook is replaced; the destructor puts the saved hooks
  // back, also when an exception unwinds.
  LineErrorFilter(Assembly& run, PpState& s) : state_(s), saved_(s.problems) {
    s.line_error = false;
    // The hook captures this, so copying is deleted to keep the pointer valid.
    s.problems.error = [this, &run](int number, std::string_view name, long number_arg) {
      const char* text = find_error_text(number);
      // An error counts as fatal when its message text contains MSG_FATAL.
      bool fatal = text && std::string_view(text).find(MSG_FATAL) != std::string_view::npos;
      // After the first error of the line, non-fatal errors are dropped and fatal ones still pass.
      if (state_.line_error && !fatal) return;
      state_.line_error = true;
      if (saved_.error)
        saved_.error(number, name, number_arg);
      else
        user_error_A01(run, number, MessageArgs{name, number_arg});
    };
  }
  ~LineErrorFilter() { state_.problems = saved_; }
  LineErrorFilter(const LineErrorFilter&) = delete;
  LineErrorFilter& operator=(const LineErrorFilter&) = delete;

 private:
  PpState& state_;
  ProblemHooks saved_;
};

}  // namespace

// The directive words and the start time are registered only once per tree, guarded by "define"
// already being known as a preprocessor word. The predefine calls run every time but keep existing
// records.
void init_preprocessor_A02(Assembly& run) {
  PpState& s = pp(run);
  IdentTree& tree = s.tree;
  if (!tree.find_kind("define", KIND_PREPROCESSOR)) {
    for (const Directive& d : kDirectives) tree.init_preprocessor_word(d.name);
    std::time_t now = std::time(nullptr);
    localtime_r(&now, &s.start);
  }
  // Each lambda captures the state by reference and produces its text only when called.
  predefine(s, "__LINE__", [&s] { return line_text(s); });
  predefine(s, "__FILE__", [&s] { return quoted_file_name(s); });
  predefine(s, "__DATE__", [&s] { return date_text(s); });
  predefine(s, "__TIME__", [&s] { return time_text(s); });
  predefine(s, "__TID__", [&s] { return tid_text(s); });
  predefine(s, "__VER__", [] { return std::string("130"); });
  predefine(s, "__QEX_SYSTEMS_ASM", [] { return std::string("1"); });
  predefine(s, "__QEX_SYSTEMS_ASM__", [] { return std::string("1"); });
}

// The name is entered as given; it is not upper-cased as a #define line's name is. Returns 1 when
// a define was replaced, with no warning, and 0 otherwise. No origin file is set.
int define_symbol_A02(Assembly& run, std::string_view name, std::string_view body, long origin_line) {
  init_preprocessor_A02(run);
  PpState& s = pp(run);
  SymbolNode* node = s.tree.enter(name, false, false).node;
  int had = node->define ? 1 : 0;
  DefineRec* d = new_record(s);
  d->param_count = DEFINE_OBJECT;
  d->body = std::string(body);
  d->origin_line = origin_line;
  node->define = d;
  return had;
}

int undefine_symbol_A02(Assembly& run, std::string_view name) {
  init_preprocessor_A02(run);
  IdentTree& tree = pp(run).tree;
  // Only the define pointer of the first node that has one is cleared; its record stays in the
  // deque. Returns 0 when something was removed and 1 when nothing was found.
  for (SymbolNode* n = tree.find_exact(name); n; n = n->next)
    if (n->define) {
      n->define = nullptr;
      return 0;
    }
  if (!tree.case_sensitive) {
    for (SymbolNode* n = tree.find_exact(upper_ascii(name)); n; n = n->next)
      if (n->define) {
        n->define = nullptr;
        return 0;
      }
  }
  return 1;
}

// The first node in the exact name's chain that has a define wins. Only in a case-insensitive tree
// is the upper-case spelling tried next.
DefineRec* find_define(Assembly& run, std::string_view name) {
  IdentTree& tree = pp(run).tree;
  for (SymbolNode* n = tree.find_exact(name); n; n = n->next)
    if (n->define) return n->define;
  if (!tree.case_sensitive)
    for (SymbolNode* n = tree.find_exact(upper_ascii(name)); n; n = n->next)
      if (n->define) return n->define;
  return nullptr;
}

void pp_dispatch_A02(Scanner& sc) {
  PpState& s = pp(sc.run());
  IdentTree& tree = s.tree;
  // The tree's current node is restored on every way out, so the directive's own lookups do not
  // disturb the scanner's. The restore object is declared first, so it is destroyed after the
  // error filter.
  SymbolNode* saved_current = tree.current();
  struct RestoreCurrent {
    IdentTree& tree;
    SymbolNode* node;
    ~RestoreCurrent() { tree.set_current(node); }
  } restore{tree, saved_current};
  LineErrorFilter filter(sc.run(), s);

  skip_line_blanks(sc);
  // A '#' alone on its line does nothing.
  if (at_line_end(sc.current_char())) return;
  if (!ident_start(sc.current_char())) {
    report_error(sc.run(), 16);
    return;
  }
  std::string word = read_ident(sc);
  const Directive* dir = nullptr;
  // Directive words are compared case-sensitively, so "#DEFINE" reports error 18.
  for (const Directive& d : kDirectives)
    if (word == d.name) dir = &d;
  if (!dir) {
    report_error(sc.run(), 18, word);
    return;
  }
  // For example, "#define(" reports error 10 and "#define 1" reports error 16.
  if (dir->flags & NAME_CHECK) {
    if (!is_blank(sc.current_char())) {
      report_error(sc.run(), 10);
      return;
    }
    skip_line_blanks(sc);
    if (!ident_start(sc.current_char())) {
      report_error(sc.run(), 16);
      return;
    }
  }
  int result = dir->handler(sc);
  // A line that already reported an error is not checked further, so at most one error comes from
  // the handler's part of the line.
  if ((dir->flags & LINE_END) && !s.line_error && !rest_is_blank(sc)) report_error(sc.run(), 19);
  if (dir->flags & SETS_STATE) s.active = result;
}

int preprocessor_active_state(Assembly& run) { return pp(run).active; }
int preprocessor_if_depth(Assembly& run) { return static_cast<int>(pp(run).if_stack.size()); }

// The hooks capture the scanner and the state by reference, so both must outlive the scanner's use
// of its hooks.
void install_preprocessor(Scanner& sc) {
  PpState& s = pp(sc.run());
  s.scanner = &sc;
  sc.hooks.preprocessor_line = [&sc] { pp_dispatch_A02(sc); };
  sc.hooks.preprocessor_active = [&s] { return s.active == 1; };
  sc.hooks.preprocessor_if_open = [&s] { return !s.if_stack.empty(); };
  // When define references are recorded, the file index and line of each use are noted before the
  // expansion.
  sc.hooks.expand_define = [&sc, &tree = s.tree](SymbolNode* n) {
    if (tree.env.record_define_references && n->define)
      n->define->references.emplace_back(tree.env.file_index, sc.line_number());
    return expand_define_A06(sc, n);
  };
}

}  // namespace aq71
