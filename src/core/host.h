// The engine's window on the outside world. Every effect beyond pure
// evaluation goes through a Host: message boxes, the output box, message
// pumping, waiting, and the debugger's hooks. The development environment
// and the server supply a Qt host; tests and the web worker a headless one.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/builtin_types.h"
#include "core/object.h"
#include "core/settings.h"

namespace ql {

struct Debugger;

// A font as the font chooser gives it.
struct FontChoice {
  Text name;
  double size = 0;  // points
  bool bold = false;
  bool italic = false;
};

class Machine;
struct ImageSection;
enum class ImageSectionKind;

class Host {
 public:
  virtual ~Host() = default;
  // Lets pending window events run (never called from the reader, the
  // printer or the collector's marking and freeing).
  virtual void pump() {}
  // Pumps, then sleeps up to ms while idle.
  virtual void waitPass(int ms);
  // A message box titled "Quillane" with an OK button.
  virtual void message(TextView text) = 0;
  // Text added to the end of the output box (results, trace lines).
  virtual void appendOutput(TextView text) = 0;
  // A text the read-eval-print cycle composed (echo, result, read error):
  // the window keeps its box to the last SZOUT * 1024 characters after it.
  virtual void appendResult(TextView text) { appendOutput(text); }
  // The cycle is about to evaluate a top-level input: the window locks and
  // freezes its boxes, shows the hourglass and enables Break.
  virtual void evaluationStarts() {}
  // DLGSHOW waits for the user (calls nest): meanwhile the boxes the cycle
  // froze for its evaluation show what the dialog's handlers print.
  virtual void dialogWaits(bool begins) {}
  // The Break command (menu item and toolbar button) enabled or disabled:
  // RDS enables it for its load, whoever called it.
  virtual void enableBreak(bool) {}
  // The Variables command enabled: there are global variables to show.
  virtual void enableVariables() {}

  // The busy mouse pointer over the main window.
  virtual void setBusyPointer(bool) {}

  // Handler tables of the builtins that need windows (graphics, dialogs,
  // common dialogs), bound after the engine's; a host without windows has
  // none, so those names stay "function not found".
  virtual std::span<const std::span<const Binding>> extraBindings() const { return {}; }

  // The debugger's window (core/debugger.h holds what it shows): text
  // added to its results pane; the rest shown anew; opened (the main window
  // hidden) or closed; one pass of a wait, which pumps and waits up to
  // 100 ms for a command; the depth gauge.
  virtual void debuggerAppend(TextView) {}
  virtual void debuggerRefresh(const Debugger&) {}
  virtual void debuggerOpen(bool) {}
  virtual void debuggerWait(Machine&) { waitPass(100); }
  virtual void showEvalDepth(int) {}
  // The dump trace was switched on or off (the menu item shows it).
  virtual void onDumpSwitched(bool) {}

  // The Lisp timer's clock: `tick` runs every `ms` milliseconds while
  // events are pumped or the program waits; 0 stops it. A late tick runs
  // once, missed ones are not made up.
  virtual void armTimer(int32_t ms, std::function<void()> tick) {}
  // A timer tick ended outside step mode: the window may take the keys back.
  virtual void timerTicked() {}

  // The progress window (PSHOW, PHIDE): shown without waiting, its bar
  // filled to `percent` of its width and `label` centred on it.
  virtual void showProgress(double percent, TextView label) {}
  virtual void hideProgress() {}
  // The progress bar over status panel 4 (loading a file, the machine
  // reset): `value` percent done; endStatusProgress drops the bar, the
  // panel keeps the bar's picture until its text is written again.
  virtual void statusProgress(int32_t value) {}
  virtual void endStatusProgress() {}

  // A new property list (class atom first) for a window, dialog or control,
  // applied by the subsystem that owns it: false when refused. Until the
  // windows and dialogs exist, so do no such atoms.
  virtual bool applyWindowPlist(Machine& m, Obj* plist) { return false; }
  virtual bool applyDialogPlist(Obj* plist) { return false; }
  virtual bool applyControlPlist(Obj* plist, Atom* control) { return false; }
  // The workspace-image records of the windows, dialogs and controls, which
  // live in the window subsystems; nullptr in a host without them.
  virtual const ImageSection* imageSection(ImageSectionKind) const { return nullptr; }

  // The main window at start-up and for the console builtins: its caption;
  // the styles of the boxes (the input box emptied, the output box reset to
  // one blank); CLS's reset of the output box; showing the output box's end
  // (not while the debugger's window is shown); the status panels (mode 0
  // all of them, else the counters) and a repaint.
  virtual void setCaption(TextView) {}
  virtual void styleBoxes(const BoxStyle& input, const BoxStyle& output) {}
  virtual void clearOutput(const BoxStyle& output) {}
  virtual void revealOutput() {}
  virtual void refreshStatus(int mode) {}
  virtual void repaint() {}
  // The journal was opened or closed (the menu item shows it).
  virtual void onJournalSwitched(bool) {}
  // The settings in force, at the end of every interpreter initialisation:
  // the windows that show or use them take them over.
  virtual void settingsInForce(const Settings&) {}

  // An input box titled "Quillane": the answer, "" when cancelled.
  virtual Text inputBox(TextView prompt) { return {}; }
  // READ's box, laid over the input box while READ waits. Once Enter was
  // pressed on a text that readBoxComplete accepts, the poll hands it over
  // (Ready); Closed when no text can come any more.
  enum class ReadPoll { Waiting, Ready, Closed };
  virtual void showReadBox(bool shown) {}
  virtual ReadPoll pollReadBox(Text& text) { return ReadPoll::Closed; }
  // An Open dialog starting in `folder`: the chosen name, "" when cancelled.
  virtual Text chooseOpenFile(TextView filter, TextView folder, TextView title) { return {}; }
  // A Save dialog, likewise.
  virtual Text chooseSaveFile(TextView filter, TextView folder, TextView title) { return {}; }
  // A colour dialog: the colour chosen as 0xRRGGBB, nothing when cancelled.
  // Without `start` it opens on the colour last chosen.
  virtual std::optional<uint32_t> chooseColor(TextView caption, std::optional<uint32_t> start) {
    return {};
  }
  // A font dialog, likewise.
  virtual std::optional<FontChoice> chooseFont(TextView caption, const std::optional<FontChoice>& start) {
    return {};
  }
  // A message box titled "Quillane" with Yes and No: true for Yes. A host
  // that cannot ask answers No.
  virtual bool askYesNo(TextView question) { return false; }
  // The same with Yes, No and Cancel; a host that cannot ask answers Cancel.
  enum class Answer { Yes, No, Cancel };
  virtual Answer askYesNoCancel(TextView question) { return Answer::Cancel; }
  // The output box's whole text and its replacement (RDS puts a load's
  // report in front of what the load printed). A host that streams its
  // output keeps no text: it gives "" and appends a replacement.
  virtual Text outputText() const { return {}; }
  virtual void replaceOutput(TextView text) { appendOutput(text); }

  // EXIT: the window position is saved, then the program ends. A host whose
  // process goes on (the server) returns from endProgram.
  virtual void saveWindowPosition() {}
  virtual void endProgram();
  // EXIT has asked the program to end once the evaluation unwinds: every
  // wait (the debugger's, a dialog's) ends on it.
  virtual bool exitRequested() const { return false; }
  // SYSMETRICS: the window system's measure of that index; 0 for an index
  // it does not know, and without windows.
  virtual int32_t systemMetric(int32_t index) { return 0; }
  // SYSSHELL: opens a document or an address with the desktop's handler,
  // without waiting; a code above 32 when done, else 2 no such file, 3 no
  // such folder, 31 nothing could open it.
  virtual int32_t shellOpen(TextView target);
  // ENUMWINDOWS: the native ids of our shown top-level windows.
  virtual std::vector<int64_t> topLevelWindows() { return {}; }
};

// The READ box's rule: counting "(" up and ")" down, strings regardless, the
// count never went below 0 and ends at 0.
bool readBoxComplete(TextView text);

// A host without windows: it keeps what would have been shown, and answers
// the input boxes and READ with the lines of its script.
class HeadlessHost : public Host {
 public:
  // Pumping and waiting run the timer's tick when it is due.
  void pump() override { runDueTick(); }
  void waitPass(int ms) override;
  void armTimer(int32_t ms, std::function<void()> tick) override;
  // Nobody can answer the choosers: each is recorded and answers cancelled.
  Text chooseOpenFile(TextView filter, TextView folder, TextView title) override;
  Text chooseSaveFile(TextView filter, TextView folder, TextView title) override;
  std::optional<uint32_t> chooseColor(TextView caption, std::optional<uint32_t> start) override;
  std::optional<FontChoice> chooseFont(TextView caption, const std::optional<FontChoice>& start) override;
  void showProgress(double percent, TextView label) override;
  void hideProgress() override { progressShown = false; }
  void message(TextView text) override { messages.emplace_back(text); }
  void appendOutput(TextView text) override { output.append(text); }
  void setCaption(TextView text) override { caption = text; }
  void styleBoxes(const BoxStyle&, const BoxStyle&) override { output = u" "; }
  void clearOutput(const BoxStyle&) override { output = u" "; }
  Text inputBox(TextView prompt) override;
  ReadPoll pollReadBox(Text& text) override;
  // Shows the question as a message; the next script line "Да" answers Yes.
  bool askYesNo(TextView question) override;
  // The debugger's pane goes to the output; each script line while the
  // debugger waits is one command: step, run, stop, finish, start TEXT,
  // break NAME, unbreak NAME, watch NAME, unwatch NAME, eval TEXT. With no
  // line left the debugger finishes.
  void debuggerAppend(TextView text) override;
  void debuggerWait(Machine& m) override;
  void endProgram() override { ended = true; }
  bool exitRequested() const override { return ended; }

  // The next line the user types; false when there is none.
  virtual bool nextLine(Text& line);

  struct ChooserShown {
    Text kind;  // "open", "save", "color" or "font"
    Text title, filter, folder;
  };
  std::vector<ChooserShown> choosers;
  bool progressShown = false;
  double progressPercent = 0;
  Text progressLabel;
  std::vector<Text> messages;
  Text output;
  Text caption;
  std::vector<Text> prompts;  // of the input boxes shown
  std::deque<Text> script;    // the lines nextLine gives
  bool ended = false;         // EXIT asked the program to end

 protected:
  void runDueTick();

 private:
  using Clock = std::chrono::steady_clock;
  std::chrono::milliseconds tickEvery_{0};
  Clock::time_point tickDue_;
  std::function<void()> tick_;
};

}  // namespace ql
