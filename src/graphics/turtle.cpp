// GRWDRAW, the pen language: move words (U D L R E F G H with the prefixes
// B, no line, and N, the pen stays), M to move, T to turn, C for the
// colour and P to fill at the pen. The pen and the turn belong to the
// window and persist between calls.
#include <cmath>

#include "core/dispatch.h"
#include "core/handlers.h"
#include "graphics/surface.h"
#include "graphics/windows.h"

namespace ql {

namespace {

struct Move {
  double dx, dy;
  bool draws, moves;
};

// The move a word names; false for any other word.
bool moveOf(TextView word, Move& move) {
  Text w = toUpper(word);
  static const struct {
    char16_t letter;
    double dx, dy;
  } directions[] = {{u'U', 0, 1},  {u'D', 0, -1}, {u'L', -1, 0}, {u'R', 1, 0},
                    {u'E', 1, 1},  {u'F', 1, -1}, {u'G', -1, -1}, {u'H', -1, 1}};
  TextView prefix = TextView(w).substr(0, w.empty() ? 0 : w.size() - 1);
  if (w.empty() || !(prefix.empty() || prefix == u"B" || prefix == u"N" || prefix == u"BN")) return false;
  for (const auto& d : directions)
    if (d.letter == w.back()) {
      move = {d.dx, d.dy, prefix.find(u'B') == TextView::npos, prefix.find(u'N') == TextView::npos};
      return true;
    }
  return false;
}

constexpr double TurnLimit = 0.00001;

// A point turned about the pen by the window's turn, while one is in force.
QPointF turned(const GraphForm& f, double tx, double ty) {
  if (std::abs(f.Fi) <= TurnLimit) return {tx, ty};
  double a = tx - f.Trx, b = ty - f.Try;
  return {f.Trx + (std::cos(f.Fi) * a - std::sin(f.Fi) * b), (std::sin(f.Fi) * a + std::cos(f.Fi) * b) + f.Try};
}

bool isNumber(Obj* o) { return o && o->isAtom() && (asAtom(o)->cls & (Cls::Fixed | Cls::Float)); }

class Walk {
 public:
  Walk(Machine& m, GraphForm& f, Obj* list) : m_(m), f_(f), at_(list) {}

  // Runs the list to its end; false after an unrecognised element.
  bool run() {
    while (!m_.isNil(at_)) {
      Obj* word = take();
      if (!step(word)) {
        m_.fail(u"Нераспознанная графическая команда - " + nameOf(word));
        return false;
      }
    }
    return true;
  }

 private:
  Obj* peek() const { return at_ && at_->isPair() ? asPair(at_)->car.get() : nullptr; }
  Obj* take() {
    Obj* e = peek();
    at_ = at_ && at_->isPair() ? asPair(at_)->cdr.get() : nullptr;
    return e;
  }
  double number() { return numberArg(m_, take()); }
  bool is(Obj* o, const char16_t* name) const { return o && o == m_.objList.find(name); }

  bool step(Obj* word) {
    if (!word || !word->isAtom()) return false;
    Move move;
    if (moveOf(atomText(asAtom(word)), move)) {
      double s = isNumber(peek()) ? number() : 1;
      QPointF target = turned(f_, f_.Trx + move.dx * s, f_.Try + move.dy * s);
      if (move.draws) {
        f_.drawn(drawLine(f_, f_.Trx, f_.Try, target.x(), target.y(), f_.foreColor));
      }
      if (move.moves) {
        f_.Trx = target.x();
        f_.Try = target.y();
      }
    } else if (is(word, u"M")) {
      double sign = is(peek(), u"+") ? 1 : is(peek(), u"-") ? -1 : 0;
      if (sign != 0) take();
      double x = number(), y = number();
      QPointF target = sign == 0 ? turned(f_, x, y) : turned(f_, f_.Trx + sign * x, f_.Try + sign * y);
      f_.Trx = target.x();
      f_.Try = target.y();
    } else if (word == m_.t) {
      f_.Fi = (number() * 3.1415926535 * 2) / 360;
    } else if (is(word, u"C")) {
      f_.foreColor = colorArg(m_, take());
    } else if (is(word, u"P")) {
      QColor fill = colorArg(m_, take()), border = colorArg(m_, take());
      if (borderFill(f_.image, f_.toPixel(f_.Trx, f_.Try), fill.rgb(), border.rgb())) {
        f_.drawn(f_.image.rect());
        m_.host->waitPass(0);
      }
    } else {
      return false;
    }
    return true;
  }

  Machine& m_;
  GraphForm& f_;
  Obj* at_;
};

Ref grwDraw(Machine& m, Obj* args) {
  if (ArgCount(m, args) != 2) return m.fail(u"grwDraw: неверное число параметров");
  Obj* win = first(args);
  if (!win || !win->isAtom() || !(asAtom(win)->cls & Cls::Window)) {
    m.host->message(nameOf(win) + u" - не окно!");
    return m.nil;
  }
  GraphForm* f = windowOf(m, win, u"grwDraw");
  if (!f) return m.errState;
  Ref list = argAt(args, 1);  // held while a fill lets Lisp code run
  Walk walk(m, *f, list.get());
  if (!walk.run()) return m.errState;
  return win;
}

const Binding turtleBindings[] = {
    {u"GRWDRAW", grwDraw, u"GRWDRAW"},
};

}  // namespace

extern const std::span<const Binding> graphicsTurtleTable = turtleBindings;

}  // namespace ql
