// The installer's forms and the programs' boxes in Qt Widgets: frmMain
// ("Инсталлятор": a heading, a bar filled in blue and the scanned key, which
// takes the bar's place), frmErr ("Внимание, ошибка!": two red lines and
// "Закрыть"), and message boxes with the program's title.
#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>

#include "setup/ui.h"

class QLabel;
class QPushButton;

namespace ql::setup {

// Picture1: filled from its left edge to the part reached.
class ProgressPicture : public QWidget {
 public:
  explicit ProgressPicture(QWidget* owner);
  void setPart(int step, int steps);
  double part() const { return part_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double part_ = 0;
};

class MainForm : public QWidget {
 public:
  MainForm();
  QLabel* Label1;
  ProgressPicture* Picture1;
  QLabel* Label2;
};

class ErrorForm : public QDialog {
 public:
  ErrorForm(const QString& first, const QString& second);
  QLabel* lbl1;
  QLabel* lbl2;
  QPushButton* Command1;
};

class FormsUi : public SetupUi {
 public:
  void showScan() override;
  void showKey(const std::string& key) override;
  void showRegistering() override;
  void showProgress(int step, int steps) override;
  void hideMain() override;
  void pump() override;
  void showError(const std::string& first, const std::string& second) override;
  void message(const std::string& title, const std::string& text) override;
  bool ask(const std::string& title, const std::string& text) override;

  MainForm& main() { return frmMain_; }

 private:
  MainForm frmMain_;
};

// Runs a program's work with the forms when there is a display, else with
// lines on standard error titled `title`.
int runWithUi(int& argc, char** argv, const std::string& title, const std::function<int(SetupUi&)>& work);

}  // namespace ql::setup
