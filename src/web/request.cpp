/*
 * Answers a request in two stages: evaluate puts the sections of the reply one after another into
 * a plain text, each opened by one of the characters 1 to 8, and Renderer then walks that text
 * once and turns each such character into a new table row. evaluate takes the copies of the
 * variable contexts out of KeptContexts and puts them into the machine if a flag is set at the
 * end. KeepContexts makes the next copies between requests; evaluate calls it itself when there
 * are none.
 */
#include "web/request.h"

#include <chrono>
#include <cstdio>

#include "core/convert.h"
#include "core/dispatch.h"
#include "core/eval.h"
#include "core/memguard.h"
#include "core/printer.h"
#include "core/reader.h"
#include "core/structure.h"
#include "platform/process.h"
#include "web/html.h"
#include "web/snapshots.h"

namespace ql {

namespace {

// The characters that open the reply's sections.
enum Section : char16_t {
  Echo = 1, Result = 2, Error = 3, Note = 4, Printed = 5, Output = 6, Statistics = 7, Calls = 8
};

constexpr std::size_t OutputKept = 10000;
constexpr std::size_t ColumnsPerLine = 79;

Text rowStyle(TextView colour) {
  return u" style=\"font-size:14px;font-family:monospace;color:" + Text(colour) +
         u";font-weight:700;\">";
}

const char16_t* sectionColour(char16_t section) {
  switch (section) {
    case Result: case Output: return u"blue";
    case Error: return u"red";
    case Note: case Calls: return u"green";
    default: return u"navy";
  }
}

// The trace of a long evaluation is shown from its last 10000 characters,
// from the first "[" among them when there is one.
Text shortenedOutput(Text out) {
  // Of 25000 characters the search starts at 15000; a "[" at 16000 leaves 9000 behind the heading.
  // With no "[" there, the last cut alone keeps everything from 15000 on. That cut also holds the
  // limit when the heading makes the text too long.
  if (out.size() <= OutputKept) return out;
  std::size_t from = out.find(u'[', out.size() - OutputKept);
  if (from != Text::npos)
    out = u"\n*** Последние 10К буфера трассировки ***\n" + out.substr(from);
  if (out.size() > OutputKept) out.erase(0, out.size() - OutputKept);
  return out;
}

Text statisticsLine(Machine& m, double seconds) {
  char time[32];
  std::snprintf(time, sizeof time, "%.2f", seconds);
  return u"(" + fromUtf8(time) + u" сек.) Ячеек: " + decimalText(m.cellCount()) + u" Атомов: " +
         decimalText(m.atomCount()) + u"/" + decimalText(m.globCount) + u" Память: " +
         decimalText(GetMemUsageKB()) + u" Кб";
}

Text resultText(Machine& m, Obj* result) {
  Text text;
  if (m.mvFlag)
    for (Obj* p = rest(m.mvList.get()); p && p->isPair(); p = asPair(p)->cdr)
      text += ExprToStr(m, asPair(p)->car) + u"\n";
  text += ExprToStr(m, result);
  m.mvList = nullptr;
  return text;
}

// Evaluates the read expression and assembles the reply's sections.
Text evaluate(Machine& m, TextView request, Obj* expr, KeptContexts& kept) {
  WebHost& host = webHost(m);
  m.clearFlags();
  m.noteText.clear();
  if (m.statFlag) m.statTable.clear();
  host.output.clear();
  // Without copies from KeepContexts, as at the first request, they are made now. Marking them as
  // taken before the evaluation makes the next KeepContexts copy again, whatever the outcome.
  if (!kept.ready) KeepContexts(m, kept);
  kept.ready = false;
  Ref lexKept = std::move(kept.lex), globKept = std::move(kept.glob);
  const int32_t cells = m.cellCount();
  auto start = std::chrono::steady_clock::now();
  m.startTimeLimit();
  Ref result = guardedEval(m, expr);
  m.stopTimeLimit();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Text value = resultText(m, result.get());
  // A set flag undoes the variable changes of the whole request: both contexts go back to the
  // copies made before it. globCtx gets its own Ref because globKept still moves to spent below.
  if (m.anyFlag()) {
    enterLexContext(m, lexKept.get());
    m.globCtx = globKept;
  }
  kept.spent.push_back(std::move(lexKept));  // freed after the reply
  kept.spent.push_back(std::move(globKept));
  // Room for the copy after the reply: it reuses the pairs of the copies it
  // frees first and needs new ones for what this request made.
  if (int32_t made = m.cellCount() - cells; made > 0) m.heap.reservePairs(std::size_t(made));
  m.globCount = countGlobalBindings(m);
  Text reply = Text(1, Echo) + Text(request);
  if (Text out = shortenedOutput(std::move(host.output)); !out.empty()) reply += Text(1, Output) + out;
  reply += Text(1, Result) + value;
  if (!m.pendingOutput.empty()) reply += Text(1, Printed) + m.pendingOutput;
  if (!m.noteText.empty()) reply += Text(1, Note) + m.noteText;
  if (m.errFlag) reply += Text(1, Error) + m.errText;
  reply += Text(1, Statistics) + statisticsLine(m, seconds);
  if (m.statFlag && !m.statTable.empty()) {
    Text calls = statisticsText(m);
    reply += Text(1, Calls) + calls.substr(calls.starts_with(u'\n') ? 1 : 0);
  }
  return reply;
}

// The last row stays open until the next section, a link or finish closes it. A reply therefore
// has to begin with Echo, the one section that closes nothing before its own row.
class Renderer {
 public:
  Renderer() : html_(u"<table style=\"width:728px;\">") {}

  void add(TextView reply) {
    for (char16_t c : reply) {
      if (c == u'\r') continue;
      if (c == u'\n') {
        html_ += u"<br>";
        column_ = 0;
      } else if (c == Echo) {
        openRow(Echo, u"");
      } else if (c >= Result && c <= Calls) {
        openRow(c, u"</td></tr>");
      } else {
        if (c == u' ') html_ += u"&nbsp;";
        // A blank is written before this check, any other character after it. Of 80 letters 79
        // stay on the line and the last follows the break, while a blank in that place still ends
        // the old line.
        if (column_ >= ColumnsPerLine) {
          html_ += u"<br>";
          column_ = 0;
        }
        if (c != u' ') appendEscaped(html_, c);
        ++column_;
      }
    }
  }

  void link(TextView page, TextView caption) {
    html_ += u"</td></tr><tr><td bgcolor=" + nextColour() + rowStyle(u"green") +
             u"<a href=\"./Dump/" + htmlEscaped(page) + u"\" target=_blank\">" + Text(caption) +
             u"</a>";
  }

  Text finish() { return html_ + u"</b></font></td></tr></table>"; }

 private:
  Text nextColour() {
    Text colour = dark_ ? u"#EEEEEE" : u"#DDFFFF";
    dark_ = !dark_;
    return colour;
  }
  void openRow(char16_t section, const char16_t* close) {
    html_ += Text(close) + u"<tr><td bgcolor=" + nextColour() + rowStyle(sectionColour(section));
    column_ = 0;
  }

  Text html_;
  bool dark_ = false;
  std::size_t column_ = 0;
};

Text fileNameOf(const std::string& path) { return fromUtf8(path.substr(path.rfind('/') + 1)); }

Text render(Machine& m, TextView reply) {
  WebHost& host = webHost(m);
  Renderer r;
  r.add(reply);
  // Called for each reply, not just for the link: it also closes the temporary file of the trace
  // lines.
  if (finishDumpPage(m)) r.link(fileNameOf(host.dumpPage), u"Просмотр дампа");
  if (!host.objSnapshot.empty())
    r.link(fileNameOf(host.objSnapshot), u"Просмотр снимка списка объектов");
  if (!host.varSnapshot.empty())
    r.link(fileNameOf(host.varSnapshot), u"Просмотр снимка списка переменных");
  host.dumpPage.clear();
  return r.finish();
}

}  // namespace

Text StripRequestComments(TextView text) {
  Text out, line;
  // The added line end flushes the last line, which would otherwise never reach out.
  for (char16_t c : Text(text) + u"\n") {
    if (c == u'\r') continue;
    if (c != u'\n') {
      line.push_back(c);
      continue;
    }
    bool inString = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == u'"') inString = !inString;
      // At the last character the view is one character long and matches neither mark.
      TextView two = TextView(line).substr(i, 2);
      if (!inString && (two == u";;" || two == u"//")) break;
      out.push_back(line[i]);
    }
    out.push_back(u' ');
    line.clear();
  }
  return out;
}

void KeepContexts(Machine& m, KeptContexts& kept) {
  kept.spent.clear();
  // Copies still ready were never taken, as after an empty request or one that failed to read, and
  // no evaluation has changed the contexts since.
  if (kept.ready) return;
  kept.lex = kept.copier.copy(m, lexContext(m));
  kept.glob = kept.copier.copy(m, m.globCtx.get());
  kept.ready = true;
}

Text WebExecRequest(Machine& m, TextView request, KeptContexts& kept) {
  if (request.empty()) return {};
  WebHost& host = webHost(m);
  host.objSnapshot.clear();
  host.varSnapshot.clear();
  beginDumpPage(m);
  m.objStack.clear();
  ClearLoopStack(m);
  ClearFuncStack(m);
  m.pendingOutput.clear();
  m.clearFlags();
  m.noteText.clear();
  m.topExpr = ReadExpr(m, StripRequestComments(request));
  Text reply;
  if (m.errFlag) {
    reply = Text(1, Echo) + Text(1, Error) + m.errText;
    m.host->pump();
  } else {
    reply = evaluate(m, request, m.topExpr.get(), kept);
  }
  m.topExpr = nullptr;
  m.clearFlags();
  return render(m, reply);
}

}  // namespace ql
