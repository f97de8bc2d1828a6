#include "gui/brackets.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <cmath>

#include "gui/probe.h"
#include "gui/units.h"

namespace ql {

namespace {

// The balance of the brackets met on the way from a bracket to its
// partner: ")" counts up and "(" down in both directions, so the bracket
// itself starts it at 1 or -1 and its partner brings it back to 0.
class BracketBalance {
 public:
  // True when c is the partner.
  bool meets(QChar c) {
    if (c == u'"') quoted_ = !quoted_;
    if (quoted_) return false;
    if (c == u')') ++balance_;
    if (c == u'(') --balance_;
    return balance_ == 0;
  }

 private:
  bool quoted_ = false;
  int balance_ = 0;
};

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

// The walk reads a block's text at a time; the break between two blocks is
// neither a bracket nor a quote, so it is stepped over.
std::optional<std::pair<int, int>> bracketSpan(const QTextDocument& document, int caret) {
  if (caret <= 0 || caret >= document.characterCount()) return std::nullopt;
  QChar bracket = document.characterAt(caret - 1);
  if (bracket != u'(' && bracket != u')') return std::nullopt;
  bool backwards = bracket == u')';
  int step = backwards ? -1 : 1;
  BracketBalance balance;
  QTextBlock block = document.findBlock(caret - 1);
  for (int at = caret - 1 - block.position(); block.isValid();) {
    const QString text = block.text();
    for (; at >= 0 && at < text.size(); at += step) {
      if (!balance.meets(text[at])) continue;
      int found = block.position() + at + 1;
      return backwards ? std::pair(found, caret) : std::pair(caret, found);
    }
    block = backwards ? block.previous() : block.next();
    at = backwards ? block.length() - 2 : 0;
  }
  return std::nullopt;
}

// The probe's colour is painted where it shows. Where it is the colour the
// pair already has (black text on white makes the probe meet the white
// first) or barely differs from the background, the palette's highlight
// marks the pair; a click on a pair so marked gives it the text colour back.
void markBracketPair(QPlainTextEdit* box, int32_t mouseX, int32_t mouseY, int32_t c) {
  QTextCursor caret = box->textCursor();
  auto span = bracketSpan(*box->document(), caret.position());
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
