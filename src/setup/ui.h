// What tellisk and morrick show: the installer's progress form frmMain, its
// error form frmErr and message boxes. The forms are Qt widgets when there
// is a display; without one the same texts go to standard error as lines
// led by the program's title, and questions are answered on the terminal.
#pragma once

#include <string>

namespace ql::setup {

class SetupUi {
 public:
  virtual ~SetupUi() = default;
  // frmMain: the scan (heading "Сканирую реестр...", the key label shown);
  // each scanned key; the registration (heading "Регистрирую компоненты...",
  // the bar shown); the bar at step of steps; the form hidden.
  virtual void showScan() = 0;
  virtual void showKey(const std::string& key) = 0;
  virtual void showRegistering() = 0;
  virtual void showProgress(int step, int steps) = 0;
  virtual void hideMain() = 0;
  // Handles the window system's pending events once.
  virtual void pump() = 0;
  // frmErr with its two red lines, shown until it is closed.
  virtual void showError(const std::string& first, const std::string& second) = 0;
  // A box with an OK button, and one with Yes and No.
  virtual void message(const std::string& title, const std::string& text) = 0;
  virtual bool ask(const std::string& title, const std::string& text) = 0;
};

// Lines on standard error; answers read from standard input.
class ConsoleUi : public SetupUi {
 public:
  explicit ConsoleUi(std::string title) : title_(std::move(title)) {}
  void showScan() override;
  void showKey(const std::string&) override {}
  void showRegistering() override;
  void showProgress(int, int) override {}
  void hideMain() override {}
  void pump() override {}
  void showError(const std::string& first, const std::string& second) override;
  void message(const std::string& title, const std::string& text) override;
  bool ask(const std::string& title, const std::string& text) override;

 private:
  std::string title_;
};

// An answer meaning Yes: it begins with "д", "Д", "y" or "Y".
bool isYes(const std::string& answer);

extern const char* const ScanHeading;
extern const char* const RegisterHeading;

}  // namespace ql::setup
