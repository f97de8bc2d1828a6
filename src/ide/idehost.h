// The Host of the development environment: the Qt host whose output box,
// status panels, switches and window position are those of the main window.
#pragma once

#include "gui/qthost.h"
#include "ide/mainwindow.h"

namespace ql {

class IdeHost : public QtHost {
 public:
  IdeHost(MainWindow& window, Machine& m) : window_(window), m_(m) {}

  void appendOutput(TextView text) override { window_.appendOutput(text); }
  void evaluationStarts() override { window_.beginEvaluation(); }
  void dialogWaits(bool begins) override { window_.dialogWaits(begins); }
  void enableBreak(bool on) override { window_.setBreakEnabled(on); }
  void enableVariables() override;
  void setCaption(TextView text) override;
  void styleBoxes(const BoxStyle& input, const BoxStyle& output) override {
    window_.styleBoxes(input, output);
  }
  void clearOutput(const BoxStyle& output) override { window_.clearOutputBox(output); }
  void revealOutput() override { window_.revealOutput(); }
  Text outputText() const override { return window_.outputText(); }
  void replaceOutput(TextView text) override { window_.replaceOutput(text); }
  void refreshStatus(int mode) override { window_.ShowP(mode); }
  void repaint() override { window_.repaint(); }
  void onJournalSwitched(bool on) override { window_.showJournalSwitch(on); }
  void onDumpSwitched(bool on) override { window_.showDumpSwitch(on); }
  void statusProgress(int32_t value) override { window_.statusProgress(value); }
  void endStatusProgress() override { window_.endStatusProgress(); }
  void showReadBox(bool shown) override { window_.showReadBox(shown); }
  // The input box takes the keys back unless the dump viewer is shown;
  // setFocus leaves another active window (a graphics window) its keys.
  void timerTicked() override;
  void settingsInForce(const Settings& settings) override { window_.settingsInForce(settings); }
  std::span<const std::span<const Binding>> extraBindings() const override;
  void debuggerAppend(TextView text) override;
  void debuggerRefresh(const Debugger& d) override;
  void debuggerOpen(bool shown) override;
  void showEvalDepth(int depth) override;
  // Closed once the program is ending: no line can come any more.
  ReadPoll pollReadBox(Text& text) override;
  void saveWindowPosition() override;
  std::optional<MainPlace> mainPlace() const override;
  QWidget* windowOwner() const override { return &window_; }
  void switchWindowCommand(bool on) override;
  // Hides the window, stops the evaluation and leaves the event loop.
  void endProgram() override;
  bool exitRequested() const override { return exitRequested_; }
  Machine* machine() const override { return &m_; }
  QWidget* mainWindow() const override { return &window_; }

 protected:
  QWidget* dialogOwner() const override { return &window_; }

 private:
  MainWindow& window_;
  Machine& m_;
  bool exitRequested_ = false;
};

}  // namespace ql
