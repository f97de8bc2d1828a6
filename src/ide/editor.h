// The built-in text editor frmEdit: one Lisp source text with its file,
// a toolbar and menus for the file and clipboard commands and the code
// templates, the marking of bracket pairs, and status panels for the lock
// keys, the caret's line and column and the file's path. It is made once
// and only hidden; the main window is hidden while it shows.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>

#include "core/machine.h"
#include "gui/statusbar.h"

class QPlainTextEdit;
class QToolBar;

namespace ql {

class TextBox;

class EditorWindow : public QMainWindow {
 public:
  // showTemplates shows the template picker modal for a box over its owner.
  using TemplateCommand = std::function<void(QPlainTextEdit* box, QWidget* owner)>;
  EditorWindow(Machine& m, QWidget* mainWindow, TemplateCommand showTemplates);

  // Every interpreter initialisation: one blank in the input box's look.
  void resetText(const BoxStyle& input);

  void Open();
  void New();
  void Save();
  void SaveFileAs();
  void Cut();
  void Copy();
  void Paste();
  void Template();
  void Close();
  void Activate();
  void UpdateSaveCommands();
  void ShowLineCol();
  void ShowKeys();  // panels 1 to 3

  static constexpr int ButtonCount = 11;
  QAction* button(int n) const { return buttons_[n]; }  // separators: nullptr

  QWidget* frame = nullptr;
  QToolBar* Toolbar1 = nullptr;
  TextBox* rtfMain = nullptr;
  StatusPanels* StatusBar1 = nullptr;
  QAction *mnuOpen = nullptr, *mnuNew = nullptr, *mnuSave = nullptr, *mnuSaveAs = nullptr,
          *mnuCut = nullptr, *mnuCopy = nullptr, *mnuPaste = nullptr, *mnuPatt = nullptr,
          *mnuClose = nullptr;

  Text EditFile;  // the file's full path; empty for a new text
  Text OpenDir, SaveDir;
  bool flgDirty = false;  // changed from the keyboard
  int32_t mouseX = 0, mouseY = 0;  // the last mouse point over the text, twips
  int32_t iForeColor = 0;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void createMenus();
  void createToolbar();
  void layoutControls();
  void SelChange();
  bool keyDown(QKeyEvent* e);
  void keyUp(QKeyEvent* e);
  bool writeFile(const Text& path);
  void setFile(const Text& path);
  bool holdsText() const;

  Machine& m_;
  QWidget* mainWindow_;
  TemplateCommand showTemplates_;
  std::array<QAction*, ButtonCount + 1> buttons_{};  // 1-based
};

}  // namespace ql
