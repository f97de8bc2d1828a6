#include "text/regex.h"

#include <string>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/dispatch.h"
#include "core/handlers.h"
#include "core/stringatoms.h"

namespace ql {

// The pattern compiled twice: `code` matches any subject, treating invalid
// UTF-16 as a barrier, but checks the subject from the start offset on at
// every call, which makes a global loop quadratic; `validCode` matches the
// same way without that check, for subjects known to be valid. The match
// data and the match context (its limits and machine-code stack) are made
// once with it: a search reads a match's offsets before the next match, and
// polls events only between matches, so searches one inside another (an
// event handler's) can share them.
inline std::size_t machineCodeSize(const pcre2_code* code) {
  std::size_t size = 0;
  pcre2_pattern_info(code, PCRE2_INFO_JITSIZE, &size);
  return size;
}

struct CompiledRegex {
  // The machine code's stack: room for a repeated group over the longest text.
  static constexpr std::size_t JitStackStart = 32 * 1024, JitStackMost = 16 * 1024 * 1024;

  CompiledRegex(Text p, uint32_t o, pcre2_code* c, pcre2_code* v)
      : pattern(std::move(p)),
        options(o),
        code(c),
        validCode(v),
        validJit(v && machineCodeSize(v) > 0),
        jitStack(pcre2_jit_stack_create(JitStackStart, JitStackMost, nullptr)),
        matchData(pcre2_match_data_create_from_pattern(c, nullptr)),
        matchContext(pcre2_match_context_create(nullptr)) {
    pcre2_set_match_limit(matchContext, MatchLimit);
    pcre2_set_depth_limit(matchContext, DepthLimit);
    pcre2_jit_stack_assign(matchContext, nullptr, jitStack);
  }
  ~CompiledRegex() {
    pcre2_match_data_free(matchData);
    pcre2_match_context_free(matchContext);
    pcre2_code_free(code);
    pcre2_code_free(validCode);
    pcre2_jit_stack_free(jitStack);
  }
  CompiledRegex(const CompiledRegex&) = delete;
  CompiledRegex& operator=(const CompiledRegex&) = delete;

  // A pattern that backtracks without end stops with an error instead; the
  // depth leaves room for a repeated group over the longest string.
  static constexpr uint32_t MatchLimit = 10'000'000;
  static constexpr uint32_t DepthLimit = 100'000;

  Text pattern;
  uint32_t options;
  pcre2_code* code;
  pcre2_code* validCode;  // nullptr if it failed to compile
  bool validJit;          // validCode was compiled to machine code
  pcre2_jit_stack* jitStack;  // nullptr when it could not be made: the default stack serves
  pcre2_match_data* matchData;
  pcre2_match_context* matchContext;
};

RegexSettings::RegexSettings() = default;
RegexSettings::~RegexSettings() = default;

namespace {

// Close to JavaScript: \uhhhh and \u{h...} escapes, an unset group
// back-reference matches the empty text, [] never matches, $ only at the
// very end. No PCRE2_UCP, so \d and \w stay ASCII; UTF mode still makes
// IgnoreCase cover Cyrillic.
constexpr uint32_t BaseOptions = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX |
                                 PCRE2_MATCH_UNSET_BACKREF | PCRE2_ALLOW_EMPTY_CLASS |
                                 PCRE2_DOLLAR_ENDONLY;
// A global loop lets the host run and the time limit strike this often.
constexpr int PollEvery = 64;

PCRE2_SPTR units(TextView t) { return reinterpret_cast<PCRE2_SPTR>(t.data()); }

// The matcher's error as "description Error number=n".
Atom* matcherError(Machine& m, int code) {
  PCRE2_UCHAR buf[256];
  int len = pcre2_get_error_message(code, buf, sizeof buf / sizeof buf[0]);
  Text description(reinterpret_cast<const char16_t*>(buf), std::size_t(len > 0 ? len : 0));
  return m.fail(description + u" Error number=" + decimalText(code));
}

pcre2_code* compile(TextView pattern, uint32_t options, int& error) {
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_compile_extra_options(context, PCRE2_EXTRA_ALT_BSUX);
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(units(pattern), pattern.size(), options, &error, &offset, context);
  pcre2_compile_context_free(context);
  // Matched as machine code where the processor allows it; a pattern the
  // compiler refuses is still matched by the interpreter.
  if (code) pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  return code;
}

// The compiled pattern of the settings, compiled again only when they
// changed; nullptr after a compile error.
const CompiledRegex* compiledPattern(Machine& m) {
  RegexSettings& rx = regexSettings(m);
  uint32_t options = BaseOptions | (rx.ignoreCase ? PCRE2_CASELESS : 0) |
                     (rx.multiLine ? PCRE2_MULTILINE : 0);
  if (rx.compiled && rx.compiled->pattern == rx.pattern && rx.compiled->options == options)
    return rx.compiled.get();
  int error = 0;
  pcre2_code* code = compile(rx.pattern, options, error);
  if (!code) {
    matcherError(m, error);
    return nullptr;
  }
  pcre2_code* validCode = compile(rx.pattern, options & ~PCRE2_MATCH_INVALID_UTF, error);
  rx.compiled = std::make_unique<CompiledRegex>(rx.pattern, options, code, validCode);
  return rx.compiled.get();
}

// The matcher comes into being at its first valid use and keeps the
// settings from then on.
const CompiledRegex* prepare(Machine& m) {
  regexSettings(m).created = true;
  return compiledPattern(m);
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool isValidUtf16(TextView t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (isLowSurrogate(t[i])) return false;
    if (isHighSurrogate(t[i]) && !(++i < t.size() && isLowSurrogate(t[i]))) return false;
  }
  return true;
}

// Searches of one pattern in one subject, with the limits that stop a
// runaway pattern.
class Search {
 public:
  Search(const CompiledRegex& regex, TextView subject)
      : regex_(regex),
        subject_(subject),
        valid_(regex.validCode && isValidUtf16(subject)),
        data_(regex.matchData),
        context_(regex.matchContext) {}

  // 1 for a match at or after `from`, 0 for none, a PCRE2 error code below 0.
  // A valid subject searched from a character's start needs no check; a
  // \C match can leave `from` inside a surrogate pair. Such a search goes
  // straight to the machine code where there is some: the general entry's
  // checks cost as much as a short match.
  int find(std::size_t from) {
    bool unchecked = valid_ && !(from < subject_.size() && isLowSurrogate(subject_[from]));
    int rc = !unchecked       ? pcre2_match(regex_.code, units(subject_), subject_.size(), from, 0, data_, context_)
             : regex_.validJit ? pcre2_jit_match(regex_.validCode, units(subject_), subject_.size(), from, 0,
                                                 data_, context_)
                               : pcre2_match(regex_.validCode, units(subject_), subject_.size(), from,
                                             PCRE2_NO_UTF_CHECK, data_, context_);
    return rc == PCRE2_ERROR_NOMATCH ? 0 : rc < 0 ? rc : 1;
  }
  TextView subject() const { return subject_; }
  std::size_t start() const { return ovector()[0]; }
  std::size_t end() const { return ovector()[1]; }
  uint32_t groupCount() const { return pcre2_get_ovector_count(data_) - 1; }
  // Group n of the last match (0 the whole match); empty when it took no part.
  TextView group(uint32_t n) const {
    const PCRE2_SIZE* ov = ovector();
    if (n > groupCount() || ov[2 * n] == PCRE2_UNSET) return {};
    return subject_.substr(ov[2 * n], ov[2 * n + 1] - ov[2 * n]);
  }

 private:
  const PCRE2_SIZE* ovector() const { return pcre2_get_ovector_pointer(data_); }

  const CompiledRegex& regex_;
  TextView subject_;
  bool valid_;  // no lone surrogate in the subject
  pcre2_match_data* data_;
  pcre2_match_context* context_;
};

std::size_t nextChar(TextView t, std::size_t at) {
  bool pair = at + 1 < t.size() && isHighSurrogate(t[at]) && isLowSurrogate(t[at + 1]);
  return at + (pair ? 2 : 1);
}

// Calls `each` for the first match, or for every match while Global is set;
// after an empty match the search goes on one character further. `each`
// returns false to stop with the state it set. False when stopped by an
// error or an interruption.
template <class Each>
bool forEachMatch(Machine& m, Search& search, Each each) {
  const RegexSettings& rx = regexSettings(m);
  std::size_t from = 0;
  for (int found = 1; from <= search.subject().size(); ++found) {
    int rc = search.find(from);
    if (rc == 0) return true;
    if (rc < 0) {
      matcherError(m, rc);
      return false;
    }
    if (!each()) return false;
    if (!rx.global) return true;
    from = search.end() > search.start() ? search.end() : nextChar(search.subject(), search.end());
    if (found % PollEvery == 0 && m.interrupted()) return false;
  }
  return true;
}

// Appends the replacement text for the current match: $1..$99 a group
// (empty when it took no part), $& the match, $` the text before it, $'
// the text after it, $$ a dollar; any other dollar stands for itself. Of
// two digits the longest group number that exists is taken.
void expand(const Search& s, TextView repl, Text& out) {
  for (std::size_t i = 0; i < repl.size(); ++i) {
    if (repl[i] != u'$' || i + 1 == repl.size()) {
      out += repl[i];
      continue;
    }
    char16_t next = repl[i + 1];
    std::size_t used = 1;  // units after the dollar taken by the form
    if (next == u'$') {
      out += u'$';
    } else if (next == u'&') {
      out += s.group(0);
    } else if (next == u'`') {
      out += s.subject().substr(0, s.start());
    } else if (next == u'\'') {
      out += s.subject().substr(s.end());
    } else if (isDigit(next)) {
      uint32_t one = next - u'0';
      bool twoDigits = i + 2 < repl.size() && isDigit(repl[i + 2]);
      uint32_t two = twoDigits ? one * 10 + (repl[i + 2] - u'0') : 0;
      if (two >= 1 && two <= s.groupCount()) {
        out += s.group(two);
        used = 2;
      } else if (one >= 1 && one <= s.groupCount()) {
        out += s.group(one);
      } else {
        out += u'$';
        used = 0;
      }
    } else {
      out += u'$';
      used = 0;
    }
    i += used;
  }
}

Ref makeList(Machine& m, const std::vector<Ref>& items) {
  Ref list;
  for (auto it = items.rbegin(); it != items.rend(); ++it) list = m.cons(it->get(), list.get());
  return list;
}

Ref rxParam(Machine& m, Obj* args) {
  RegexSettings& rx = regexSettings(m);
  int n = ArgCount(m, args);
  if (n == 0) {
    if (!rx.created) return m.nil;
    return makeList(m, {MakeString(m, rx.pattern), truth(m, rx.global), truth(m, rx.ignoreCase),
                        truth(m, rx.multiLine)});
  }
  if (n > 4) return m.fail(u"rxParam: аргументов должно быть от 1 до 4");
  if (!isStringAtom(first(args))) return m.fail(u"rxParam: первый аргумент должен быть строкой");
  rx.pattern = stringText(first(args));
  if (n >= 2) rx.global = !m.isNil(argAt(args, 1));
  if (n >= 3) rx.ignoreCase = !m.isNil(argAt(args, 2));
  if (n >= 4) rx.multiLine = !m.isNil(argAt(args, 3));
  rx.created = true;
  return m.t;
}

Ref rxTest(Machine& m, Obj* args) {
  int n = ArgCount(m, args);
  if (n == 0) return m.fail(u"rxTest: опущены аргументы");
  if (n != 1) return m.fail(u"rxTest: аргумент должен быть ровно 1");
  if (!isStringAtom(first(args))) return m.fail(u"rxTest: аргумент должен быть строкой");
  const CompiledRegex* regex = prepare(m);
  if (!regex) return m.errState;
  TextView subject = stringView(first(args));
  Search search(*regex, subject);
  int rc = search.find(0);
  if (rc < 0) return matcherError(m, rc);
  return truth(m, rc == 1);
}

Ref rxReplace(Machine& m, Obj* args) {
  int n = ArgCount(m, args);
  if (n == 0) return m.fail(u"rxReplace: опущены аргументы");
  if (n != 2) return m.fail(u"rxReplace: аргументов должно быть ровно 2");
  if (!isStringAtom(argAt(args, 0))) return m.fail(u"rxReplace: 1-й аргумент должен быть строкой");
  if (!isStringAtom(argAt(args, 1))) return m.fail(u"rxReplace: 2-й аргумент должен быть строкой");
  const CompiledRegex* regex = prepare(m);
  if (!regex) return m.errState;
  TextView subject = stringView(argAt(args, 0));
  TextView repl = stringView(argAt(args, 1));
  Search search(*regex, subject);
  Text out;
  std::size_t copied = 0;
  bool done = forEachMatch(m, search, [&] {
    out.append(subject, copied, search.start() - copied);
    expand(search, repl, out);
    copied = search.end();
    return !tooLong(m, u"rxReplace", out);
  });
  if (!done) return m.stateAtom();
  out.append(subject, copied);
  return stringResult(m, u"rxReplace", out);
}

Ref rxExecute(Machine& m, Obj* args) {
  int n = ArgCount(m, args);
  if (n == 0) return m.fail(u"rxExecute: опущен аргумент");
  if (n != 1) return m.fail(u"rxExecute: аргумент должен быть ровно 1");
  if (!isStringAtom(first(args))) return m.fail(u"rxExecute: аргумент должен быть строкой");
  const CompiledRegex* regex = prepare(m);
  if (!regex) return m.errState;
  TextView subject = stringView(first(args));
  Search search(*regex, subject);
  std::vector<Ref> matches;
  bool done = forEachMatch(m, search, [&] {
    matches.push_back(makeList(m, {MakeString(m, search.group(0)),
                                   MakeFixed(m, int64_t(search.start()) + 1),
                                   MakeFixed(m, int64_t(search.end() - search.start()))}));
    return true;
  });
  if (!done) return m.stateAtom();
  return matches.empty() ? Ref(m.nil) : makeList(m, matches);
}

const Binding regexBindings[] = {
    {u"RXPARAM", rxParam, u"RXPARAM"},
    {u"RXTEST", rxTest, u"RXTEST"},
    {u"RXREPLACE", rxReplace, u"RXREPLACE"},
    {u"RXEXECUTE", rxExecute, u"RXEXECUTE"},
};

}  // namespace

extern const std::span<const Binding> regexTable = regexBindings;

}  // namespace ql
