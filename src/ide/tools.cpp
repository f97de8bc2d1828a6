// The main window's commands that open other windows: the built-in and the
// external editor, the template picker for the input box, the dialog
// designer and the about box; and what those take over of the settings in force.
#include <QCoreApplication>
#include <filesystem>

#include "core/debugger.h"
#include "designer/frame.h"
#include "gui/about.h"
#include "gui/templates.h"
#include "gui/units.h"
#include "ide/debugwindow.h"
#include "ide/editor.h"
#include "ide/mainwindow.h"
#include "ide/textbox.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace ql {

namespace {

// A bare name lies in the home folder, as the configuration's reader takes it.
bool isFile(const Text& path) {
  std::error_code ignored;
  return !path.empty() && std::filesystem::is_regular_file(programPath(path), ignored);
}

}  // namespace

EditorWindow& MainWindow::editor() {
  if (frmEdit) return *frmEdit;
  frmEdit = std::make_unique<EditorWindow>(m_, this, [this](QPlainTextEdit* box, QWidget* owner) {
    templatePicker().showFor(box, owner);
  });
  return *frmEdit;
}

TemplatePicker& MainWindow::templatePicker() {
  if (!frmAskPatt) frmAskPatt = std::make_unique<TemplatePicker>(templateFilePath(), this);
  return *frmAskPatt;
}

// The configuration's reader has already said when EXTEDITOR names no file.
void MainWindow::editorsInForce(const Settings& settings) {
  editor().resetText(settings.inputStyle);
  mnuExtEd.want(isFile(settings.extEditor));
}

void MainWindow::showEditor() {
  hide();
  editor().show();
  editor().activateWindow();
}

// The program gets no arguments; its exit code is not used.
void MainWindow::runExternalEditor() {
  const Text& editor = m_.settings.extEditor;
  if (!isFile(editor)) {
    m_.host->message(u"Файл " + editor + u" не найден!");
    return;
  }
  hide();
  int16_t exitCode = 0;
  ShellAndWait(editor, u"", exitCode, [] { QCoreApplication::processEvents(); });
  show();
}

void MainWindow::insertPattern() {
  if (!m_.busyFlag) templatePicker().showFor(rtfInp, this);
}

DebugWindow& MainWindow::debugWindow() {
  if (!frmDebug) frmDebug = std::make_unique<DebugWindow>(m_, this);
  return *frmDebug;
}

// No busy test and no time limit.
void MainWindow::runDebugger() {
  debugWindow().showDepth(0);
  Text text = debuggerCommand(m_);
  mnuAsso.want(m_.globCount > 0);
  button(16).want(m_.globCount > 0);
  if (!text.empty()) appendOutput(text);
  revealOutput();
  rtfInp->setFocus();
}

void MainWindow::openDesigner() {
  if (m_.busyFlag) return;
  design::DesignerLook look{iForeColor, sysColor(rtfInp->palette().color(QPalette::Base))};
  design::openDesigner(*m_.host, this, look);
}

void MainWindow::showAbout() {
  if (m_.busyFlag) return;
  if (!frmAbout) frmAbout = std::make_unique<AboutBox>(*m_.host, QStringLiteral("Quillane "), this);
  frmAbout->exec();
}

}  // namespace ql
