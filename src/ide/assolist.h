// Our own control for the variables view: a table whose first column, 17
// pixels wide, holds a picture per row (the delete mark), driven as the
// view drives it — RowCount, ColCount, CellText and a cell picture at
// CurRow and CurCol, RemoveRow, Redisplay, PrepareView — and telling a
// click on a cell through CellClicked. Row 0 is the control's own heading.
// Over the first column the tooltip reads "Удалить переменную".
#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <vector>

class QTableView;

namespace ql {

class AssocList : public QWidget {
 public:
  static constexpr int MarkWidth = 17;
  explicit AssocList(QWidget* parent);
  ~AssocList() override;

  int32_t RowCount() const { return int32_t(rows_.size()) + 1; }
  void setRowCount(int32_t count);  // 1 leaves only the heading
  void setColCount(int32_t count) { colCount_ = std::clamp(count, 1, 3); }
  int32_t CurRow() const { return curRow_; }
  void setCurRow(int32_t row) { curRow_ = std::clamp(row, 0, int32_t(rows_.size())); }
  int32_t CurCol() const { return curCol_; }
  void setCurCol(int32_t col) { curCol_ = std::clamp(col, 0, colCount_ - 1); }
  QString CellText() const;
  void setCellText(const QString& text);
  void setCellPicture(const QPixmap& picture);
  void RemoveRow(int32_t row);
  void Redisplay();
  // Shows the list from its first row; the argument is not used.
  void PrepareView(int16_t);

  std::function<void()> CellClicked;
  QTableView* table() const { return table_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  class Model;
  struct Row {
    QPixmap mark;
    QString texts[2];  // columns 1 and 2
  };

  std::vector<Row> rows_;
  int32_t curRow_ = 0, curCol_ = 0, colCount_ = 3;
  Model* model_;
  QTableView* table_;
};

}  // namespace ql
