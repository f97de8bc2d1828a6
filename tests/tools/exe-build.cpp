// Builds a program as the builder's "Принять" does, without its dialog:
// exe-build FILE.lsp OUTPUT START CAPTION FSTART FTERM. A fresh machine
// loads the file, every offered entry is taken, the table sizes are those
// in force; messages go to standard output, questions are answered Yes.
#include <cstdio>
#include <string>

#include "core/atoms.h"
#include "core/eval.h"
#include "ide/exebuilder.h"
#include "startup/init.h"

namespace {

class PrintingHost : public ql::HeadlessHost {
 public:
  void message(ql::TextView text) override {
    std::string s = "[Quillane] " + ql::toUtf8(text) + "\n";
    std::fwrite(s.data(), 1, s.size(), stdout);
  }
  bool askYesNo(ql::TextView question) override {
    message(question);
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fputs("usage: exe-build FILE.lsp OUTPUT START CAPTION FSTART FTERM\n", stderr);
    return 2;
  }
  ql::Machine m;
  PrintingHost host;
  m.host = &host;
  ql::InitLisp(m);
  ql::Ref load = m.cons(ql::MakeAtom(m, u"RDS"), m.cons(ql::MakeString(m, ql::fromUtf8(argv[1])), nullptr).get());
  ql::EVAL(m, load.get());
  if (m.errFlag) {
    std::fprintf(stderr, "exe-build: %s\n", ql::toUtf8(m.errText).c_str());
    return 1;
  }
  ql::ExeRequest r;
  r.path = ql::fromUtf8(argv[2]);
  r.start = ql::fromUtf8(argv[3]);
  r.caption = ql::fromUtf8(argv[4]);
  r.rows = ql::parametersInForce(m.settings);
  r.showWindow = std::string(argv[5]) == "1";
  r.reportEnd = std::string(argv[6]) == "1";
  for (const ql::ExeEntry& e : ql::exeEntries(m)) r.ticked.insert(e.text);
  const bool built = ql::buildExecutable(m, r);
  m.host = m.ownHost.get();
  return built ? 0 : 1;
}
