// The designer's frame frmDesign: a main window around a workspace that
// holds the design surface, the toolbox and the event-code editor, with the
// eight commands on its toolbar and menu bar (open, save, cut, copy, paste,
// template, generate, close). It cannot be closed from its title bar; its
// Close command deletes it and shows the main window again. The model and
// the remembered folders live on between openings.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>

#include "core/host.h"
#include "designer/model.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;

namespace ql {
class TemplatePicker;
}

namespace ql::design {

class CodeBox;
class Surface;
class Toolbox;

// What outlives the frame: the model and the folders last used.
struct DesignerState {
  Model model;
  Text OpenFolder, SaveFolder;
};
DesignerState& designerState();

// The main window's Designer command: the main window hides, the dialog's
// name is emptied and the frame shows; the Close command calls back.
struct DesignerLook {
  int32_t foreColor = WindowText;  // the input box's text
  int32_t backColor = WindowBack;  // and background
};

class DesignerFrame : public QMainWindow {
 public:
  DesignerFrame(DesignerState& state, Host& host, DesignerLook look, std::function<void()> closed);
  ~DesignerFrame() override;

  // The command of a toolbar button (1..8).
  void runCommand(int button);
  void Open();
  void Save();
  void Generate();
  void Cut();
  void Copy();
  void Paste();
  void Template();
  void Close();

  // The toolbox's switch: the surface or the code editor, and the commands.
  void showMode(bool properties);
  // The surface shows the dialog's size, caption and colour as the model holds them.
  void showDialogSize();
  void editorSelectionChanged();

  bool flgBeg = false;
  QMdiArea* area = nullptr;
  QMdiSubWindow* sampWindow = nullptr;
  QMdiSubWindow* toolWindow = nullptr;
  QMdiSubWindow* codeWindow = nullptr;
  Surface* frmSamp = nullptr;
  Toolbox* frmToolBox = nullptr;
  CodeBox* rtfCode = nullptr;
  QToolBar* Toolbar1 = nullptr;
  std::array<QAction*, 9> Buttons{};  // 1..8
  QAction *mnuOpen = nullptr, *mnuSave = nullptr, *mnuCut = nullptr, *mnuCopy = nullptr,
          *mnuPaste = nullptr, *mnuInsert = nullptr, *mnuGenerate = nullptr, *mnuExit = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void detach();
  void createCommands();
  void createChildren(DesignerLook look);
  void firstActivation();
  void layoutChildren();
  Text chooseFile(Text& folder, bool open, TextView title, TextView filter, TextView extension);

  DesignerState& state_;
  Host& host_;
  std::function<void()> closed_;
  std::unique_ptr<TemplatePicker> frmAskPatt;
};

// Opens a new frame for the main window, which hides until it closes.
DesignerFrame* openDesigner(Host& host, QWidget* mainWindow, DesignerLook look);

}  // namespace ql::design
