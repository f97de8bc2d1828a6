// Drawing speed on a shown graphics window: 10^5 GRWPSET and 10^5 GRWLINE
// (10 pixels) beside 10^5 LIST calls with the same arguments, which is the
// cost of a call; and GRWFILL of a 1000 x 1000 open area. Prints wall-clock
// and process CPU seconds and the ratios of both.
#include <QApplication>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

#include "core/atoms.h"
#include "core/dispatch.h"
#include "core/eval.h"
#include "core/reader.h"
#include "gui/qthost.h"

namespace {

struct Host : ql::QtHost {
  void message(ql::TextView) override {}
  void appendOutput(ql::TextView) override {}
};

// Other builds share the machine: the CPU time shows what waiting hides.
struct Seconds {
  double wall, cpu;
};

Seconds seconds(ql::Machine& m, const std::string& text) {
  ql::Ref x = ql::ReadExpr(m, ql::fromUtf8(text));
  auto start = std::chrono::steady_clock::now();
  std::clock_t cpuStart = std::clock();
  ql::Ref r = ql::EVAL(m, x.get());
  double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (m.errFlag) std::fprintf(stderr, "%s: %s\n", text.c_str(), ql::toUtf8(m.errText).c_str());
  return {wall, cpu};
}

void report(const char* what, Seconds s, Seconds calls) {
  std::printf("%-15s %7.3f s, cpu %7.3f s  (LIST %7.3f s, cpu %7.3f s; ratio %.2f, cpu %.2f; at most 3)\n",
              what, s.wall, s.cpu, calls.wall, calls.cpu, s.wall / calls.wall, s.cpu / calls.cpu);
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
  // The counter's 10^5 number atoms, made once and held: no timed loop makes
  // them, and no collection between loops frees them.
  std::vector<ql::Ref> counter;
  for (int i = 0; i <= 100000; ++i) counter.emplace_back(ql::MakeFixed(m, i));
  seconds(m, "(DOTIMES (I 100000) (LIST 'W 5 5 &H12AB34))");
  const Seconds list = seconds(m, "(DOTIMES (I 100000) (LIST 'W 5 5 &H12AB34))");
  const Seconds pset = seconds(m, "(DOTIMES (I 100000) (GRWPSET 'W 5 5 &H12AB34))");
  const Seconds calls = seconds(m, "(DOTIMES (I 100000) (LIST 'W 5 5 15 5 &H12AB34))");
  const Seconds line = seconds(m, "(DOTIMES (I 100000) (GRWLINE 'W 5 5 15 5 &H12AB34))");
  seconds(m, "(GRWCLS 'W)");
  const Seconds fill = seconds(m, "(GRWFILL 'W 500 500 &H00FF00 &H000000)");
  report("GRWPSET x 1e5", pset, list);
  report("GRWLINE x 1e5", line, calls);
  std::printf("GRWFILL 1000^2  %7.3f s, cpu %7.3f s  (at most 0.2)\n", fill.wall, fill.cpu);
  return 0;
}
