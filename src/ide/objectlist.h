// Our own control for the object view: a table of rows of three texts over
// a detail area (a caption above a text), driven as the view drives it —
// RowCount, CellText at CurRow and CurCol, ColumnWidths, DetailCaption and
// DetailText — and telling through RowSelected that the user moved the
// current cell. Row 0 is the control's own heading; rows are counted with
// it, as the view counts them. Rows added while the control is hidden are
// laid out once, when it shows.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QAbstractItemModel;
class QLabel;
class QPlainTextEdit;
class QTableView;

namespace ql {

// A read-only table of whole rows, one selected at a time, of one row
// height (10^5 rows need no measuring), without a row heading: the views'
// controls are made of it.
QTableView* rowTable(QAbstractItemModel* model, QWidget* owner);

class ObjectList : public QWidget {
 public:
  explicit ObjectList(QWidget* parent);
  ~ObjectList() override;

  int32_t RowCount() const { return int32_t(rows_.size()) + 1; }
  void setRowCount(int32_t count);  // 1 leaves only the heading
  int32_t CurRow() const { return curRow_; }
  void setCurRow(int32_t row);
  int32_t CurCol() const { return curCol_; }
  void setCurCol(int32_t col);
  QString CellText() const;
  void setCellText(const QString& text);
  // The three widths in pixels, each followed by ";".
  QString ColumnWidths() const;
  void setColumnWidths(const QString& widths);
  QString DetailCaption() const;
  void setDetailCaption(const QString& caption);
  QString DetailText() const;
  void setDetailText(const QString& text);

  // The current cell changed, by the user or through CurRow and CurCol.
  std::function<void()> RowSelected;
  QTableView* table() const { return table_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  class Model;
  void showCurrent();
  void userMoved();

  std::vector<std::array<QString, 3>> rows_;
  int32_t curRow_ = 0, curCol_ = 1;
  Model* model_;
  QTableView* table_;
  QLabel* caption_;
  QPlainTextEdit* detail_;
};

}  // namespace ql
