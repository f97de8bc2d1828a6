// The graphics windows in a workspace image: one record per occupied slot
// with the form's place, sizes, opacity, user scale, colour, caption and
// persistent picture (a BMP made in memory). The reader checks every record
// before the machine is reset; the restore rebuilds the windows hidden.
#include <QBuffer>
#include <cmath>

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/convert.h"
#include "graphics/windows.h"
#include "gui/qthost.h"
#include "gui/units.h"
#include "startup/image.h"

namespace ql {

namespace {

// GRWCREATE's limit on a side of the drawing area.
constexpr int MaxDrawingSide = 8190;
// A record with empty texts and an empty picture.
constexpr std::size_t MinRecordSize = 2 + 4 + 2 * 4 + 1 + 4 * 4 + 4 + 4 * 8 + 2 * 4 + 4 + 4 + 4;

std::string bmpBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes.toStdString();
}

void writeWindows(Machine& m, ImageOut& out) {
  WindowTable& table = windowTable(m);
  int16_t n = 0;
  for (int k = 1; k <= table.size(); ++k) n += table.formAt(k) != nullptr;
  out.i2(n);
  for (int k = 1; k <= table.size(); ++k) {
    GraphForm* form = table.formAt(k);
    if (!form) continue;
    out.i2(int16_t(k));
    out.text(table.slot(k).name);
    out.i4(table.slot(k).width);
    out.i4(table.slot(k).height);
    out.u1(uint8_t(form->Tag.isEmpty() ? 255 : std::clamp(form->Tag.toInt(), 0, 255)));
    QRect surface = form->Picture1->geometry();
    for (int v : {surface.width(), surface.height(), surface.x(), surface.y()}) out.i4(toTwips(v));
    out.i4(form->flgScale ? -1 : 0);
    for (double v : {form->XMax, form->XMin, form->YMax, form->YMin}) out.r8(v);
    out.i4(toTwips(form->x()));
    out.i4(toTwips(form->y()));
    out.i4(sysColor(form->backColor));
    out.text(txt(form->windowTitle()));
    std::string picture = bmpBytes(form->image);
    out.block(picture);
    if (picture.size() % 512 != 0) out.u1(0);  // the pad byte, which means nothing
  }
}

struct WindowRecord {
  int16_t slot = 0;
  Text name;
  int32_t width = 0, height = 0;
  uint8_t alpha = 255;
  int32_t surfaceWidth = 0, surfaceHeight = 0, surfaceLeft = 0, surfaceTop = 0;
  bool scaled = false;
  double xMax = 0, xMin = 0, yMax = 0, yMin = 0;
  int32_t left = 0, top = 0, back = 0;
  Text caption;
  QImage picture;
};

// The drawing area's side for a picture box of `twips`: its frame is one
// pixel on each side.
int drawingSide(int32_t twips) { return toPixels(twips) - 2; }

bool readWindow(ImageIn& in, WindowRecord& r) {
  r.slot = in.i2();
  r.name = in.text();
  r.width = in.i4();
  r.height = in.i4();
  r.alpha = in.u1();
  r.surfaceWidth = in.i4();
  r.surfaceHeight = in.i4();
  r.surfaceLeft = in.i4();
  r.surfaceTop = in.i4();
  r.scaled = in.i4() != 0;
  r.xMax = in.r8();
  r.xMin = in.r8();
  r.yMax = in.r8();
  r.yMin = in.r8();
  r.left = in.i4();
  r.top = in.i4();
  r.back = in.i4();
  r.caption = in.text();
  const int32_t n = in.i4();
  std::string_view bmp = in.block(n);
  if (n % 512 != 0) in.u1();
  if (in.damaged) return false;
  const int w = drawingSide(r.surfaceWidth), h = drawingSide(r.surfaceHeight);
  if (w < 0 || w > MaxDrawingSide || h < 0 || h > MaxDrawingSide) return false;
  if (!r.picture.loadFromData(reinterpret_cast<const uchar*>(bmp.data()), qsizetype(bmp.size()), "BMP"))
    return false;
  r.picture = r.picture.convertToFormat(QImage::Format_ARGB32);
  return r.picture.size() == QSize(w, h);
}

// The back colour the window atom's BACKCOLOR names, else the record's: the
// record holds the form's, which a system colour no longer shows.
QColor restoredBackColor(Machine& m, const WindowRecord& r) {
  Atom* a = m.objList.find(r.name);
  Obj* back = a && (a->cls & Cls::Window) ? argAt(a->plist, 7) : nullptr;
  if (back && back->isAtom() && (asAtom(back)->cls & Cls::Bits)) {
    const bool hadError = m.errFlag;
    int32_t value = int32_t(HexToRGB(m, nameOf(back)));
    if (!m.errFlag) return qtColor(value);
    m.errFlag = hadError;
  }
  return qtColor(r.back);
}

void restoreWindow(Machine& m, const WindowRecord& r) {
  WindowTable& table = windowTable(m);
  if (r.slot > table.size()) return;  // sizes the columns anew after the reset
  GraphForm* form = newWindowForm(m, r.slot);
  WindowSlot& s = table.slot(r.slot);
  s.name = r.name;
  table.count = std::max(table.count, r.slot);
  form->backColor = restoredBackColor(m, r);
  form->sizeDrawing(r.picture.width(), r.picture.height());
  form->image = r.picture;
  s.width = r.width;
  s.height = r.height;
  SetWindowAlpha(*form, r.alpha);
  form->Picture1->move(toPixels(r.surfaceLeft), toPixels(r.surfaceTop));
  form->flgScale = r.scaled;
  form->XMax = r.xMax;
  form->XMin = r.xMin;
  form->YMax = r.yMax;
  form->YMin = r.yMin;
  form->move(toPixels(r.left), toPixels(r.top));
  if (!r.caption.empty()) form->setWindowTitle(qs(r.caption));
}

void parseWindows(Machine& m, ImageIn& in, const ImageIds&, ImageApply& apply) {
  const int size = std::max(0, m.settings.nWin);
  std::vector<WindowRecord> records(std::size_t(in.count(in.i2(), MinRecordSize)));
  std::vector<bool> seen(std::size_t(size) + 1);
  for (WindowRecord& r : records) {
    if (!readWindow(in, r) || r.slot < 1 || r.slot > size || seen[std::size_t(r.slot)]) {
      in.damaged = true;
      return;
    }
    seen[std::size_t(r.slot)] = true;
  }
  if (records.empty()) return;
  apply = [records = std::move(records)](Machine& m, const ImageIds&) {
    for (const WindowRecord& r : records) restoreWindow(m, r);
    switchWindowCommand(m);
  };
}

}  // namespace

extern const ImageSection windowImageSection = {writeWindows, parseWindows};

}  // namespace ql
