// The Host of the programs with windows. Pumping runs Qt's pending events,
// at most once in a few milliseconds however often the evaluator asks; a
// waiting pass runs events as they come for up to its time; message and
// input boxes are titled "Quillane". The program's own windows (the output
// box, the status panels) come from a subclass.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "core/host.h"

class QDialog;
class QEventLoop;
class QWidget;

namespace ql {

class ProgressWindow;

// Waiting passes: each runs events as they come until its time is up or
// `wake` ends it. A command run inside a pass may wait in turn; every
// depth has an event loop of its own, made once and reused, and one timer
// serves them all, so a pass allocates nothing.
class WaitPasses {
 public:
  WaitPasses();
  ~WaitPasses();
  void run(int ms);
  void wake();  // ends the innermost pass

 private:
  std::vector<std::unique_ptr<QEventLoop>> loops_;
  std::size_t depth_ = 0;
  QTimer timer_;
};

class QtHost : public Host {
 public:
  void pump() override;
  void waitPass(int ms) override;
  void message(TextView text) override;
  Text inputBox(TextView prompt) override;
  Text chooseOpenFile(TextView filter, TextView folder, TextView title) override;
  Text chooseSaveFile(TextView filter, TextView folder, TextView title) override;
  std::optional<uint32_t> chooseColor(TextView caption, std::optional<uint32_t> start) override;
  std::optional<FontChoice> chooseFont(TextView caption, const std::optional<FontChoice>& start) override;
  bool askYesNo(TextView question) override;
  // Ends the waiting pass in progress at once (a command has changed what
  // it waits for).
  void endWaitPass() { waits_.wake(); }
  // The timer's ticks come from a QTimer: while idle and inside every pump.
  void armTimer(int32_t ms, std::function<void()> tick) override;
  void showProgress(double percent, TextView label) override;
  void hideProgress() override;
  ProgressWindow* progressWindow() const { return progress_.get(); }
  Answer askYesNoCancel(TextView question) override;
  void setBusyPointer(bool busy) override;
  QtHost();
  ~QtHost() override;
  std::span<const std::span<const Binding>> extraBindings() const override;
  const ImageSection* imageSection(ImageSectionKind kind) const override;
  int32_t systemMetric(int32_t index) override;
  int32_t shellOpen(TextView target) override;
  std::vector<int64_t> topLevelWindows() override;
  bool applyWindowPlist(Machine& m, Obj* plist) override;

  // What graphics windows need of the program's main window: its place
  // (twips) and the top of its output box (its own pixels), none without
  // one; the owner of shown windows; the window-management command.
  struct MainPlace {
    int left = 0, top = 0, width = 0;
    int resultTop = 0;
  };
  virtual std::optional<MainPlace> mainPlace() const { return std::nullopt; }
  virtual QWidget* windowOwner() const { return nullptr; }
  virtual void switchWindowCommand(bool on) {}
  // The automation server's windows: shown without an owner, brought to the
  // top when activated, their count never reset, their sizes not recorded
  // when shown, no window list.
  virtual bool serverWindows() const { return false; }
  bool applyDialogPlist(Obj* plist) override;
  bool applyControlPlist(Obj* plist, Atom* control) override;
  // SPROPL's appliers for window, dialog and control atoms: the graphics
  // windows and the dialogs put theirs here when they make a form; until
  // then a new list is refused.
  struct PlistAppliers {
    bool (*window)(Machine& m, Obj* list) = nullptr;
    bool (*dialog)(Machine& m, Obj* list) = nullptr;
    bool (*control)(Machine& m, Obj* list, Atom* control) = nullptr;
  };
  PlistAppliers plistAppliers;
  // The machine whose windows these are, none for a bare host.
  virtual Machine* machine() const { return nullptr; }
  // The program's main window, which owns the dialogs shown; none here.
  virtual QWidget* mainWindow() const { return nullptr; }

 protected:
  // The window that owns the boxes: the active window, if any.
  virtual QWidget* dialogOwner() const;

 private:
  // Shows a chooser over its owner; without one (the server) it comes to
  // the front by itself.
  bool runChooser(QDialog& dialog);
  Text chooseFile(TextView filter, TextView folder, TextView title, bool save);

  std::chrono::steady_clock::time_point lastPump_;
  QTimer timer_;
  WaitPasses waits_;
  std::unique_ptr<ProgressWindow> progress_;
  // The colour and font dialogs open on the last choice, whoever asked.
  QColor lastColor_ = Qt::white;
  std::optional<QFont> lastFont_;
};

// "Файлы LISP(*.lsp)|*.lsp|…" as Qt's filter: "Файлы LISP(*.lsp) (*.lsp);;…".
QString qtFileFilter(TextView filter);

// Qt's own Russian texts, so that the standard dialogs and context menus
// speak Russian; nothing when they are not installed.
void loadQtTranslations();

// Qt's own notes and warnings (a missing XDG_RUNTIME_DIR and the like) are
// no texts of ours: from here on only a fatal one reaches standard error.
// Called before the application object exists.
void silenceQtMessages();

}  // namespace ql
