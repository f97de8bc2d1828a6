#include "gui/brackets.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <cmath>

#include "gui/probe.h"
#include "gui/units.h"

namespace ql {

std::optional<std::pair<int, int>> bracketSpan(QStringView text, int caret) {
  if (caret <= 0 || caret > text.size()) return std::nullopt;
  QChar bracket = text[caret - 1];
  if (bracket != u'(' && bracket != u')') return std::nullopt;
  // ")" counts up and "(" down in both directions, so the bracket itself
  // starts the balance at 1 or -1 and its partner brings it back to 0.
  bool backwards = bracket == u')';
  int step = backwards ? -1 : 1, end = backwards ? 0 : int(text.size()) + 1;
  bool quoted = false;
  int balance = 0;
  for (int i = caret; i != end; i += step) {
    QChar c = text[i - 1];
    if (c == u'"') quoted = !quoted;
    if (quoted) continue;
    if (c == u')') ++balance;
    if (c == u'(') --balance;
    if (balance == 0) return backwards ? std::pair(i, caret) : std::pair(caret, i);
  }
  return std::nullopt;
}

namespace {

// WCAG's relative luminance.
double luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// A colour barely differs from the background when their contrast ratio is
// below 1.5 (pale yellow on white, say).
bool showsOn(const QColor& colour, const QColor& background) {
  double a = luminance(colour) + 0.05, b = luminance(background) + 0.05;
  return std::max(a, b) / std::min(a, b) >= 1.5;
}

}  // namespace

// The probe's colour is painted where it shows. Where it is the colour the
// pair already has (black text on white makes the probe meet the white
// first) or barely differs from the background, the palette's highlight
// marks the pair; a click on a pair so marked gives it the text colour back.
void markBracketPair(QPlainTextEdit* box, int32_t mouseX, int32_t mouseY, int32_t c) {
  QTextCursor caret = box->textCursor();
  auto span = bracketSpan(box->toPlainText(), caret.position());
  if (!span) return;
  QTextCursor marked(box->document());
  marked.setPosition(span->first);
  QTextCharFormat own = marked.charFormat();
  const QColor current = own.hasProperty(QTextFormat::ForegroundBrush)
                             ? own.foreground().color()
                             : box->palette().color(QPalette::Text);
  const QColor highlight = box->palette().color(QPalette::Highlight);
  int32_t probed = ProbeSelColor(box->viewport(), mouseX, mouseY, c);
  QColor paint;
  if (current == highlight) {
    paint = qtColor(c);
  } else if (probed != -1) {
    paint = qtColor(probed);
    if (paint == current || !showsOn(paint, box->palette().color(QPalette::Base))) paint = highlight;
  }
  if (paint.isValid()) {
    marked.setPosition(span->first - 1);
    marked.setPosition(span->second, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(paint);
    marked.mergeCharFormat(format);
  }
  setTypingColour(box, c);
}

void setTypingColour(QPlainTextEdit* box, int32_t c) {
  QTextCharFormat typing;
  typing.setForeground(qtColor(c));
  box->mergeCurrentCharFormat(typing);
}

}  // namespace ql
