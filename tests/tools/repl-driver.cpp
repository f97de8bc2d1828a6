// The read-eval-print driver: cuts standard input into inputs the way the
// input box does on Enter, runs the full cycle on each and writes what the
// output box gains to standard output. By default it runs Qt on the
// offscreen platform (or QT_QPA_PLATFORM's), so the builtins that need
// windows are there; the boxes stay scripted either way. --headless keeps
// the engine alone. Built without DRIVER_WINDOWS (repl-driver-headless) it
// is always headless and does not link Qt, whose loading would otherwise
// be most of a short program's time.
#if DRIVER_WINDOWS
#include <QApplication>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "core/debugger.h"
#include "core/machine.h"
#include "session/toplevel.h"
#if DRIVER_WINDOWS
#include "dialogs/appliers.h"
#include "graphics/windows.h"
#include "gui/guibindings.h"
#endif
#include "platform/automation/classes.h"
#include "platform/stack.h"
#include "startup/init.h"

namespace {

// Keeps the output box's text and shows on standard output what it gained;
// READ and ASK take the following input lines.
class StdoutHost : public ql::HeadlessHost {
 public:
  explicit StdoutHost(bool windows) : windows_(windows) {}
  // DEBUG and ASSERT in both modes; the windows' builtins with windows.
  std::span<const std::span<const ql::Binding>> extraBindings() const override {
    tables_.assign(1, ql::debuggerBindings());
#if DRIVER_WINDOWS
    if (windows_)
      for (auto table : ql::guiBindings()) tables_.push_back(table);
#endif
    return tables_;
  }
#if DRIVER_WINDOWS
  const ql::ImageSection* imageSection(ql::ImageSectionKind kind) const override {
    return windows_ ? ql::guiImageSection(kind) : nullptr;
  }
  void pump() override {
    if (windows_) QCoreApplication::processEvents();
    HeadlessHost::pump();
  }
  bool applyWindowPlist(ql::Machine& m, ql::Obj* plist) override {
    return windows_ && ql::grwApplyPropList(m, plist);
  }
  bool applyDialogPlist(ql::Obj* plist) override {
    return windows_ && ql::dlgApplyProps(*machine, plist);
  }
  bool applyControlPlist(ql::Obj* plist, ql::Atom* control) override {
    return windows_ && ql::cntApplyProps(*machine, plist, control);
  }
#endif
  ql::Machine* machine = nullptr;
  // Message boxes are not part of the output box: they go to standard error.
  void message(ql::TextView text) override {
    std::string s = "[Quillane] " + ql::toUtf8(text) + "\n";
    std::fwrite(s.data(), 1, s.size(), stderr);
  }
  void appendOutput(ql::TextView text) override { box.append(text); }
  ql::Text outputText() const override { return box; }
  // RDS puts its report in front of what the load printed, so what the box
  // gained is known only when the input is done.
  void replaceOutput(ql::TextView text) override {
    std::size_t same = 0;
    while (same < shown && same < text.size() && box[same] == text[same]) ++same;
    shown = same;
    box = text;
  }
  // Writes what the box gained since the last call; the box keeps its last
  // SZOUT * 1024 characters, as the window's does.
  void flush(std::size_t keep) {
    std::string s = ql::toUtf8(ql::TextView(box).substr(shown));
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
    if (box.size() > keep) box.erase(0, box.size() - keep);
    shown = box.size();
  }
  // Standard input through stdio: the C++ streams' set-up would be a
  // noticeable part of a short run.
  bool nextLine(ql::Text& text) override {
    ssize_t read = getline(&line_, &lineRoom_, stdin);
    if (read < 0) return false;
    std::string_view line(line_, std::size_t(read));
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text = ql::fromUtf8(line);
    return true;
  }
  ~StdoutHost() override { std::free(line_); }
  void endProgram() override {
    flush(box.size());
    Host::endProgram();
  }

 private:
  bool windows_;
  mutable std::vector<std::span<const ql::Binding>> tables_;
  ql::Text box;
  std::size_t shown = 0;  // the part of the box already written out
  char* line_ = nullptr;  // getline's buffer
  std::size_t lineRoom_ = 0;
};

int usage() {
  std::fputs("usage: repl-driver [--headless] [--home DIR] [--ini FILE]\n", stderr);
  return 2;
}

}  // namespace

static int run(int argc, char** argv) {
  bool windows = DRIVER_WINDOWS;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--headless") {
      windows = false;
    } else if ((arg == "--home" || arg == "--ini") && i + 1 < argc) {
      if (arg == "--home") setenv("QUILLANE_HOME", argv[++i], 1);
      else setenv("QUILLANE_INI", argv[++i], 1);
    } else {
      return usage();
    }
  }
#if DRIVER_WINDOWS
  std::unique_ptr<QApplication> app;
  if (windows) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);
    // Qt's own fallback, taken quietly: standard error carries the boxes.
    if (!getenv("XDG_RUNTIME_DIR")) {
      std::string runtime = "/tmp/runtime-" + std::to_string(getuid());
      mkdir(runtime.c_str(), 0700);
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    static int qtArgc = 1;
    app = std::make_unique<QApplication>(qtArgc, argv);
  }
#endif
  // The test class in both forms, so that transcripts reach a class library
  // and a server program.
  ql::automation::addLibraryClass("Quillane.TestObject", QUILLANE_TESTOBJECT, ".qltest");
  ql::automation::addProgramClass("Quillane.TestServer", QUILLANE_TESTSERVER);
  StdoutHost host(windows);
  ql::Machine m;
  m.host = &host;
  host.machine = &m;
  ql::InitLisp(m);
  auto flush = [&] { host.flush(std::size_t(m.settings.szOut) * 1024); };
  flush();
  ql::Text pending, typed;
  bool havePending = false;
  auto step = [&] {
    ql::Text text = havePending ? pending + u"\n" + typed : typed;
    ql::InputScan scan = ql::scanInput(text);
    switch (scan.kind) {
      case ql::InputScan::Complete:
        ql::runCycle(m, text, scan.readerText);
        havePending = false;
        break;
      case ql::InputScan::EarlyClose:
        std::fputs("Закрывающая скобка стоит раньше открывающей\n", stderr);
        havePending = false;
        break;
      case ql::InputScan::Unbalanced:
      case ql::InputScan::Empty:
        pending = text;
        havePending = true;
        break;
    }
    flush();
  };
  // The driver's own steps around the cycle (reading the line, the scan,
  // the output) may find no memory after an input that used it up: that
  // line is lost, as typing would be, and the next is read.
  for (bool more = true; more;) {
    try {
      more = host.nextLine(typed);
      if (more) step();
    } catch (const std::bad_alloc&) {
      std::fputs("Недостаточно памяти\n", stderr);
      havePending = false;
    }
  }
  return 0;
}

// Deep evaluation needs a stack far larger than the main thread's.
int main(int argc, char** argv) { return ql::runOnLargeStack(run, argc, argv); }
