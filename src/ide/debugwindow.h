// The step debugger's windows: frmDebug with its start box, context lists,
// results pane, state label, depth gauge and toolbar, and its three dialogs
// (breakpoints, watches, evaluation in the stopped run's context). They
// show what core/debugger.h holds and hand the user's commands to it; a
// command ends the Host's waiting pass at once.
#pragma once

#include <QDialog>
#include <array>

#include "core/machine.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QToolBar;

namespace ql {

struct Debugger;
class TextBox;

class BreakpointDialog : public QDialog {
 public:
  BreakpointDialog(Machine& m, QWidget* owner);
  void fill();  // the items as the debugger holds them
  QLineEdit* txtFunc = nullptr;
  QListWidget* lstFunc = nullptr;

 private:
  Machine& m_;
  bool filling_ = false;
};

class WatchDialog : public QDialog {
 public:
  WatchDialog(Machine& m, QWidget* owner);
  void fill();
  void add();
  QLineEdit* Text1 = nullptr;
  QListWidget* lstSym = nullptr;

 private:
  Machine& m_;
};

class EvalWindow : public QDialog {
 public:
  EvalWindow(Machine& m, QWidget* owner);
  void evaluate();  // button 1
  QAction* button(int n) const { return buttons_[n]; }
  TextBox* rtfInp = nullptr;
  QPlainTextEdit* rtfRes = nullptr;

 private:
  Machine& m_;
  std::array<QAction*, 4> buttons_{};
};

class DebugWindow : public QDialog {
 public:
  DebugWindow(Machine& m, QWidget* mainWindow);
  ~DebugWindow() override;

  // What the Host's debugger calls do.
  void append(TextView text);
  void refresh(const Debugger& d);
  void open(bool shown);
  void showDepth(int depth);

  void clickButton(int n);
  QAction* button(int n) const { return buttons_[n]; }
  BreakpointDialog& breakpoints();
  WatchDialog& watches();
  EvalWindow& evaluation();

  QToolBar* Toolbar1 = nullptr;
  QLabel* lblEvSize = nullptr;
  QLabel* lblStatus = nullptr;
  TextBox* rtfStart = nullptr;
  QListWidget* lstLex = nullptr;
  QListWidget* lstDyn = nullptr;
  QGroupBox* resultsFrame = nullptr;
  QPlainTextEdit* rtfRes = nullptr;
  std::unique_ptr<BreakpointDialog> frmAddBrkPoint;
  std::unique_ptr<WatchDialog> frmAddSymWatch;
  std::unique_ptr<EvalWindow> frmEval;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void wake();  // ends the pass of a waiting hook
  static void showItems(QListWidget* list, std::vector<Text>& shown, const std::vector<Text>& items);

  Machine& m_;
  QWidget* mainWindow_;
  std::array<QAction*, 10> buttons_{};
  bool showingStart_ = false;
  std::vector<Text> shownLex_, shownGlob_;  // what the context lists show
};

}  // namespace ql
