// Drawing speed on a shown graphics window: 10^5 GRWPSET and 10^5 GRWLINE
// (10 pixels) beside 10^5 LIST calls with the same arguments, which is the
// cost of a call; and GRWFILL of a 1000 x 1000 open area. Prints seconds and
// ratios.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <string>

#include "core/dispatch.h"
#include "core/eval.h"
#include "core/reader.h"
#include "gui/qthost.h"

namespace {

struct Host : ql::QtHost {
  void message(ql::TextView) override {}
  void appendOutput(ql::TextView) override {}
};

double seconds(ql::Machine& m, const std::string& text) {
  ql::Ref x = ql::ReadExpr(m, ql::fromUtf8(text));
  auto start = std::chrono::steady_clock::now();
  ql::Ref r = ql::EVAL(m, x.get());
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (m.errFlag) std::fprintf(stderr, "%s: %s\n", text.c_str(), ql::toUtf8(m.errText).c_str());
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Host host;
  ql::Machine m;
  m.host = &host;
  ql::registerBuiltins(m);
  seconds(m, "(GRWCREATE 'W 1000 1000 \"bench\" &HFFFFFF)");
  seconds(m, "(GRWSHOW 'W)");
  // The first loop makes the counter's 10^5 number atoms: a warm-up, so that
  // every timed loop below finds them.
  seconds(m, "(DOTIMES (I 100000) (LIST 'W 5 5 &H12AB34))");
  const double list = seconds(m, "(DOTIMES (I 100000) (LIST 'W 5 5 &H12AB34))");
  const double pset = seconds(m, "(DOTIMES (I 100000) (GRWPSET 'W 5 5 &H12AB34))");
  const double calls = seconds(m, "(DOTIMES (I 100000) (LIST 'W 5 5 15 5 &H12AB34))");
  const double line = seconds(m, "(DOTIMES (I 100000) (GRWLINE 'W 5 5 15 5 &H12AB34))");
  seconds(m, "(GRWCLS 'W)");
  const double fill = seconds(m, "(GRWFILL 'W 500 500 &H00FF00 &H000000)");
  std::printf("GRWPSET x 1e5   %8.3f s  (LIST %8.3f s, ratio %.2f, at most 3)\n", pset, list, pset / list);
  std::printf("GRWLINE x 1e5   %8.3f s  (LIST %8.3f s, ratio %.2f, at most 3)\n", line, calls, line / calls);
  std::printf("GRWFILL 1000^2  %8.3f s  (at most 0.2)\n", fill);
  return 0;
}
