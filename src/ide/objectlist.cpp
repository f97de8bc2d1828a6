/*
 * Keeps rows of three texts in a vector and shows them through a table model that reads the same
 * vector by reference. A row or cell change takes one of two paths: while the control is visible
 * the model announces just that change, otherwise one reset is opened and stays open until
 * showEvent closes it. The current position lives in curRow_ and curCol_; the setters write it and
 * pass it on to the table, and the table's own moves come back through userMoved.
 */
#include "ide/objectlist.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace ql {

// The rows as the table sees them: model row i is control row i + 1. While
// the control is hidden the rows change without telling the table, which
// is reset once when the control shows.
class ObjectList::Model : public QAbstractTableModel {
 public:
  explicit Model(const std::vector<std::array<QString, 3>>& rows) : rows_(rows) {}
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : int(rows_.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
  QVariant data(const QModelIndex& index, int role) const override {
    // The tooltip repeats the cell's text, so a text cut off by a narrow column can still be read.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    return rows_[std::size_t(index.row())][std::size_t(index.column())];
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const QString headings[] = {QStringLiteral("Атом"), QStringLiteral("Класс"),
                                       QStringLiteral("Свойства")};
    return headings[section];
  }
  // Rows added or removed at the end while the table shows them.
  void resize(std::vector<std::array<QString, 3>>& rows, std::size_t count) {
    // Qt wants the range announced, both ends included, before the vector changes. Going from 5
    // rows to 8 inserts 5 to 7, and from 8 to 5 removes 5 to 7. Equal counts would give an
    // inverted range, so setRowCount returns before calling this.
    int from = int(rows.size()), to = int(count);
    if (to > from) beginInsertRows({}, from, to - 1);
    else beginRemoveRows({}, to, from - 1);
    rows.resize(count);
    if (to > from) endInsertRows();
    else endRemoveRows();
  }
  void beginChange() {
    // The flag lets a run of hidden changes share one reset, since a second begin without an end
    // between would break Qt's pairing.
    if (!changing) beginResetModel();
    changing = true;
  }
  void endChange() {
    if (changing) endResetModel();
    changing = false;
  }
  bool changing = false;

 private:
  const std::vector<std::array<QString, 3>>& rows_;
};

// The view does not take ownership of the model, so the caller must keep it alive.
QTableView* rowTable(QAbstractItemModel* model, QWidget* owner) {
  auto* table = new QTableView(owner);
  table->setModel(model);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setWordWrap(false);
  table->verticalHeader()->hide();
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
  return table;
}

// The model refers to rows_, which the class declares earlier and which is therefore built first.
ObjectList::ObjectList(QWidget* parent) : QWidget(parent), model_(new Model(rows_)) {
  model_->setParent(this);
  table_ = rowTable(model_, this);
  // The header gets its three sections from the model, so the widths can be set only after
  // rowTable has attached it. The selection model connected next also comes from that step.
  setColumnWidths(QStringLiteral("200;120;300;"));
  connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { userMoved(); });
  caption_ = new QLabel(this);
  detail_ = new QPlainTextEdit(this);
  detail_->setReadOnly(true);
  detail_->setMaximumHeight(6 * detail_->fontMetrics().height());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(table_, 1);
  layout->addWidget(caption_);
  layout->addWidget(detail_);
}

ObjectList::~ObjectList() = default;

void ObjectList::setRowCount(int32_t count) {
  // The count includes the heading: 4 means three stored rows, while zero and negative counts are
  // raised to 1 and store none.
  std::size_t rows = std::size_t(std::max(count, 1) - 1);
  if (rows == rows_.size()) return;
  // Visibility alone is not enough: inside an open reset no insert or remove may be announced.
  if (isVisible() && !model_->changing) {
    model_->resize(rows_, rows);
  } else {
    model_->beginChange();
    rows_.resize(rows);
  }
  curRow_ = std::min(curRow_, int32_t(rows));
}

void ObjectList::setCurRow(int32_t row) {
  // Row 0 is the heading, so the upper bound is the size itself and not the size less one. Without
  // rows the result is 0.
  curRow_ = std::clamp(row, 0, int32_t(rows_.size()));
  showCurrent();
}

void ObjectList::setCurCol(int32_t col) {
  curCol_ = std::clamp(col, 0, 2);
  showCurrent();
}

QString ObjectList::CellText() const {
  if (curRow_ == 0) return model_->headerData(curCol_, Qt::Horizontal, Qt::DisplayRole).toString();
  return rows_[std::size_t(curRow_ - 1)][std::size_t(curCol_)];
}

void ObjectList::setCellText(const QString& text) {
  if (curRow_ == 0) return;  // the heading is the control's own
  rows_[std::size_t(curRow_ - 1)][std::size_t(curCol_)] = text;
  if (isVisible() && !model_->changing) {
    QModelIndex at = model_->index(curRow_ - 1, curCol_);
    emit model_->dataChanged(at, at);
  } else {
    // A hidden cell is not announced by itself; the open reset makes the table read it again on
    // showing.
    model_->beginChange();
  }
}

QString ObjectList::ColumnWidths() const {
  QString widths;
  for (int c = 0; c < 3; ++c) widths += QString::number(table_->columnWidth(c)) + u';';
  return widths;
}

// Parts count by position. One that is empty, not a number or not positive leaves its column as it
// was, so "150;;90;" changes the first and third only.
void ObjectList::setColumnWidths(const QString& widths) {
  QStringList parts = widths.split(u';');
  for (int c = 0; c < 3 && c < parts.size(); ++c) {
    bool ok = false;
    int width = parts[c].trimmed().toInt(&ok);
    if (ok && width > 0) table_->setColumnWidth(c, width);
  }
}

QString ObjectList::DetailCaption() const { return caption_->text(); }
void ObjectList::setDetailCaption(const QString& caption) { caption_->setText(caption); }
QString ObjectList::DetailText() const { return detail_->toPlainText(); }
void ObjectList::setDetailText(const QString& text) { detail_->setPlainText(text); }

void ObjectList::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The widths are read before the reset ends and set again after it, so that the header's
  // handling of the reset cannot change them. The reset also clears the table's current cell, and
  // showCurrent can restore it only once the changing flag is down.
  QString widths = ColumnWidths();
  model_->endChange();
  setColumnWidths(widths);
  showCurrent();
}

// The table's current cell follows CurRow and CurCol while it can show it;
// a move tells RowSelected, as the user's own does.
void ObjectList::showCurrent() {
  // The heading has no model index, and during a reset the table cannot follow; the position then
  // stays in curRow_ and curCol_ alone.
  if (model_->changing || curRow_ == 0) return;
  table_->setCurrentIndex(model_->index(curRow_ - 1, curCol_));
}

void ObjectList::userMoved() {
  QModelIndex at = table_->currentIndex();
  // Without a current cell in the table the last known position is kept and nobody is told.
  if (!at.isValid()) return;
  curRow_ = at.row() + 1;
  curCol_ = at.column();
  if (RowSelected) RowSelected();
}

}  // namespace ql
