// Text on graphics windows and their keys: GRWFONT, GRWPRINT, GRWTEXTH,
// GRWTEXTW and GRWINKEY. Text is drawn without antialiasing at the image's
// 96 dots per inch; measures are whole pixels, in user units under a scale.
#include <QFontMetrics>
#include <cmath>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/dispatch.h"
#include "graphics/surface.h"
#include "graphics/windows.h"
#include "gui/units.h"

namespace ql {

namespace {

// A text argument: a STRING's text, any other atom's name, "" for a list.
QString textArg(Obj* o) { return qs(Unquote(nameOf(o))); }

// Measuring against the image uses its resolution, so the measures match the text drawn there.
QFontMetrics metricsOf(GraphForm& f) { return QFontMetrics(f.font, &f.image); }

Ref grwFont(Machine& m, Obj* args) {
  GraphForm* f = drawTarget(m, args, ArgCount(m, args) == 5, u"grwFont", u"grwFont", u" - не окно!");
  if (!f) return m.errState;
  f->font.setFamily(fontFamily(Unquote(nameOf(argAt(args, 1)))));
  double size = numberArg(m, argAt(args, 2));
  // A size of zero or less keeps the present one, while the family, bold and italic are always
  // replaced.
  if (size > 0) f->font.setPointSizeF(size);
  f->font.setBold(!m.isNil(argAt(args, 3)));
  f->font.setItalic(!m.isNil(argAt(args, 4)));
  f->update();
  return first(args);
}

Ref grwPrint(Machine& m, Obj* args) {
  GraphForm* f = drawTarget(m, args, ArgCount(m, args) == 5, u"grwPrint", u"grwPrint");
  if (!f) return m.errState;
  // The given point becomes the current point and stays in user units; only the drawing position
  // is converted.
  f->currentX = numberArg(m, argAt(args, 1));
  f->currentY = numberArg(m, argAt(args, 2));
  Obj* color = argAt(args, 4);
  QColor pen = m.isNil(color) ? f->foreColor : colorArg(m, color);
  QString text = textArg(argAt(args, 3));
  QPointF at = f->toPixelF(f->currentX, f->currentY);
  QFontMetrics metrics = metricsOf(*f);
  {
    // The inner scope ends the painter before the window is told of the change.
    QPainter p;
    beginPainting(p, *f, pen);
    p.setFont(f->font);
    // The point is the text's top left, but drawText wants the baseline: y 10.4 with an ascent of
    // 12 draws at 22.
    p.drawText(QPointF(std::round(at.x()), std::round(at.y()) + metrics.ascent()), text);
  }
  double advance = metrics.horizontalAdvance(text);
  // Only x moves on, so a following print can continue the line. An advance of 50 pixels on a
  // 500-pixel image scaled 0 to 100 adds 10.
  f->currentX += f->flgScale ? advance * (f->XMax - f->XMin) / f->image.width() : advance;
  f->drawn(f->image.rect());
  return first(args);
}

// The measure in the window's units, absolute, as a FIXED or FLOAT atom.
Ref measure(Machine& m, Obj* args, const char16_t* who, bool height) {
  // Both measures demand a text argument, though the height depends on the font alone.
  GraphForm* f = drawTarget(m, args, ArgCount(m, args) == 2, who, who);
  if (!f) return m.errState;
  QFontMetrics metrics = metricsOf(*f);
  QString text = textArg(argAt(args, 1));
  double pixels = height ? metrics.height() : metrics.horizontalAdvance(text);
  if (text.isEmpty() && !height) pixels = 0;
  double span = height ? f->YMax - f->YMin : f->XMax - f->XMin;
  int side = height ? f->image.height() : f->image.width();
  // A height of 16 pixels on a 400-pixel image whose y scale spans 100 gives 4. The float cast
  // limits the digits that reach the atom's text.
  float value = float(f->flgScale ? pixels * span / side : pixels);
  // The span is negative when an axis is reversed, hence the absolute value.
  return MakeAtom(m, DblText(std::abs(double(value))));
}

Ref grwTextH(Machine& m, Obj* args) { return measure(m, args, u"grwTextH", true); }
Ref grwTextW(Machine& m, Obj* args) { return measure(m, args, u"grwTextW", false); }

Ref grwInkey(Machine& m, Obj* args) {
  int n = ArgCount(m, args);
  GraphForm* f = drawTarget(m, args, n == 1 || n == 2, u"grwInkey", u"grwInkey");
  if (!f) return m.errState;
  // The pass below lets events run, and one may destroy the form; the guarded pointer shows that
  // before the form is touched again.
  QPointer<GraphForm> alive(f);
  m.host->waitPass(0);
  if (!alive) return first(args);
  int k = f->m_KeyCode;
  // Clearing the code makes a key count once; the next call returns 0 unless another has arrived.
  f->m_KeyCode = 0;
  if (k) {
    // Modifiers are added above the key code: 65 with Shift gives 577, with Ctrl and Alt 1345.
    k += (f->m_Ctrl ? 256 : 0) + (f->m_Shift ? 512 : 0) + (f->m_Alt ? 1024 : 0);
    f->m_Ctrl = f->m_Shift = f->m_Alt = false;
  }
  // The pause follows the reading, so it delays the result and cannot change which key is
  // returned.
  if (n == 2) pauseFor(numberArg(m, argAt(args, 1)));
  f->update();
  return MakeFixed(m, k);
}

const Binding textBindings[] = {
    {u"GRWFONT", grwFont, u"GRWFONT"},    {u"GRWPRINT", grwPrint, u"GRWPRINT"},
    {u"GRWTEXTH", grwTextH, u"GRWTEXTH"}, {u"GRWTEXTW", grwTextW, u"GRWTEXTW"},
    {u"GRWINKEY", grwInkey, u"GRWINKEY"},
};

}  // namespace

// A const object is local to its source file by default; extern lets other files link to the
// table.
extern const std::span<const Binding> graphicsTextTable = textBindings;

}  // namespace ql
