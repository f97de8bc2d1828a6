// The toolbox frmToolBox: the eight tool buttons, the switch between
// properties mode (the surface shown) and events mode (the code editor
// shown), the sorted object list that names the dialog and every control,
// and the property grid with its three in-place editors. It answers the
// model's hooks, so the program's changes of the list's current entry run
// the same choice as the user's.
#pragma once

#include <QWidget>
#include <array>

#include "core/host.h"
#include "designer/model.h"

class QAbstractButton;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace ql::design {

class CodeBox;
class DesignerFrame;
class Surface;

inline constexpr int GridRows = 21;

class Toolbox : public QWidget, public Hooks {
 public:
  Toolbox(Model& model, Host& host, QWidget* parent = nullptr);

  Surface* surface = nullptr;
  CodeBox* codeBox = nullptr;
  DesignerFrame* frame = nullptr;

  // The toolbox's Load, once the others are known: "_Dlg_" when the
  // dialog has no name yet, listed and made current.
  void load();

  // Option1: the pointer tool, as the surface presses it after a release.
  void pressPointer();
  void chooseTool(int tool);
  // Option9, Option10 and the mode they leave.
  void propertiesClicked();
  void eventsClicked();
  void CentralCheck();
  bool eventsMode() const;

  // The object list shows the model's entries and current entry again.
  void syncList();
  // The choice of an entry, by the user or the program.
  void objectChosen();
  // The grid for a control, or for the dialog (nullptr), which becomes the
  // selection.
  void FillPropGrid(Control* c);
  void surfaceResized();
  // The surface's activation: the "..." button goes, the grid is enabled.
  void hideButtonEditor();

  // The property editors: a key press in the grid (Enter for a double
  // click), Enter and Esc in the text editor, a choice of Nil or T, the
  // "..." button and the Delete key on it.
  void OpenCellEditor(int key, const QString& typed = {});
  void applyText();
  void cancelText();
  void applyChoice();
  void runCellDialog();
  void removeIcon();
  // Records the grid's current cell.
  void recordCell(int row, int column);

  // Hooks.
  void currentEntryChanged() override { objectChosen(); }
  void controlLoaded(Control& c) override;
  void controlsUnloaded() override;
  void clearRowTables() override;
  void propertiesMode() override;

  std::array<QToolButton*, 11> Option{};  // 1..10
  QFrame* Shape1 = nullptr;
  QGroupBox* Frame1 = nullptr;
  QGroupBox* Frame2 = nullptr;
  QComboBox* cmbCntList = nullptr;
  QTableWidget* griMain = nullptr;
  QLineEdit* txtMain = nullptr;
  QComboBox* cmbMain = nullptr;
  QPushButton* cmdMain = nullptr;
  std::array<int, GridRows> RowEditorKind{}, RowPropertyCode{};
  int recordedRow = 0, recordedColumn = 0;
  QString savedText;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void createControls();
  QRect cellRect() const;
  void closeEditor(QWidget* editor);
  void setCell(const QString& text);
  void rename(const Text& name);
  void applyNumber(int code, double number);
  Control* selectedControl();
  void showChange(Control* c);

  Model& model_;
  Host& host_;
};

}  // namespace ql::design
