/*
 * Shows rows of a picture and texts in a table and works on them through a current cell, which a
 * click sets. curRow_ counts from 1, with 0 for no row, so its data lies at rows_[curRow_ - 1];
 * column 0 holds the picture and column c the text c - 1. The model only reads rows_ and colCount_
 * by reference, so changes to the rows must go through its reset() or removeRow(), or be announced
 * with dataChanged, for the view to follow.
 */
#include "ide/assolist.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "ide/objectlist.h"

namespace ql {

class AssocList::Model : public QAbstractTableModel {
 public:
  explicit Model(const std::vector<Row>& rows, const int32_t& columns)
      : rows_(rows), columns_(columns) {}
  int rowCount(const QModelIndex& parent) const override {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(rows_.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : columns_; }
  QVariant data(const QModelIndex& index, int role) const override {
    const Row& row = rows_[std::size_t(index.row())];
    if (index.column() == 0) return role == Qt::DecorationRole ? QVariant(row.mark) : QVariant();
    if (role != Qt::DisplayRole) return {};
    return row.texts[index.column() - 1];
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Three headings exist, so the column count must not exceed 3.
    static const QString headings[] = {QString(), QStringLiteral("Переменная"),
                                       QStringLiteral("Значение")};
    return headings[section];
  }
  // The vector comes as an argument because the model's own reference is const; it must be the
  // same vector. The erase has to lie between begin and end so that the view adjusts its indexes.
  void removeRow(std::vector<Row>& rows, int row) {
    beginRemoveRows({}, row, row);
    rows.erase(rows.begin() + row);
    endRemoveRows();
  }
  void reset(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
  }

 private:
  const std::vector<Row>& rows_;
  const int32_t& columns_;
};

AssocList::AssocList(QWidget* parent) : QWidget(parent), model_(new Model(rows_, colCount_)) {
  // A view does not own its model, so the widget takes it as a child.
  model_->setParent(this);
  table_ = rowTable(model_, this);
  table_->setIconSize(QSize(MarkWidth - 2, MarkWidth - 2));
  table_->verticalHeader()->setDefaultSectionSize(std::max(MarkWidth, table_->fontMetrics().height() + 4));
  // A larger minimum would keep column 0 from being as narrow as MarkWidth.
  table_->horizontalHeader()->setMinimumSectionSize(MarkWidth);
  table_->horizontalHeader()->setStretchLastSection(true);
  // Without tracking, moves arrive only while a button is held, and the tooltip would not follow
  // the pointer.
  table_->viewport()->setMouseTracking(true);
  table_->viewport()->installEventFilter(this);
  connect(table_, &QTableView::clicked, this, [this](const QModelIndex& at) {
    // The position is set before the callback, so a handler can use CellText() or setCellText() on
    // the clicked cell.
    curRow_ = at.row() + 1;
    curCol_ = at.column();
    if (CellClicked) CellClicked();
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(table_);
}

AssocList::~AssocList() = default;

void AssocList::setRowCount(int32_t count) {
  // `count` includes the heading row: 4 leaves three data rows, and 1 or less leaves none. Rows
  // that remain keep their contents.
  model_->reset([&] { rows_.resize(std::size_t(std::max(count, 1) - 1)); });
  // Clamped so the current row still exists; it becomes 0 when the table is empty.
  curRow_ = std::min(curRow_, int32_t(rows_.size()));
  table_->setColumnWidth(0, MarkWidth);
}

QString AssocList::CellText() const {
  if (curRow_ == 0 || curCol_ == 0) return {};
  return rows_[std::size_t(curRow_ - 1)].texts[curCol_ - 1];
}

void AssocList::setCellText(const QString& text) {
  if (curRow_ == 0) return;
  Row& row = rows_[std::size_t(curRow_ - 1)];
  if (curCol_ == 0) row.mark = QPixmap();  // a text over the picture's cell clears it
  else row.texts[curCol_ - 1] = text;
  QModelIndex at = model_->index(curRow_ - 1, curCol_);
  emit model_->dataChanged(at, at);
}

void AssocList::setCellPicture(const QPixmap& picture) {
  // Pictures belong to column 0 only; elsewhere the call does nothing.
  if (curRow_ == 0 || curCol_ != 0) return;
  rows_[std::size_t(curRow_ - 1)].mark = picture;
  QModelIndex at = model_->index(curRow_ - 1, 0);
  emit model_->dataChanged(at, at);
}

void AssocList::RemoveRow(int32_t row) {
  if (row < 1 || row > int32_t(rows_.size())) return;
  model_->removeRow(rows_, row - 1);
  // The number stays while it is valid, so it then names the row that moved up; after removing the
  // last of three it drops from 3 to 2.
  curRow_ = std::min(curRow_, int32_t(rows_.size()));
}

void AssocList::Redisplay() { table_->viewport()->update(); }

void AssocList::PrepareView(int16_t) { table_->scrollToTop(); }

bool AssocList::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseMove) {
    int x = int(static_cast<QMouseEvent*>(e)->position().x());
    // Only the tooltip changes here; the move itself is passed on.
    table_->setToolTip(x <= MarkWidth ? QStringLiteral("Удалить переменную") : QString());
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace ql
