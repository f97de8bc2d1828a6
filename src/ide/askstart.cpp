/*
 * Lays out the build dialog and turns its widgets into an ExeRequest. prepare() refills the lists
 * before a build, the user edits them, Принять or Закрыть records the answer in flgConfirm and
 * hides the dialog, and request() then reads the widgets, which keep their contents while hidden.
 * The parameter editor works through row_: rowClicked() copies a row's value into Text3 and
 * storeRow() writes it back to the same row.
 */
#include "ide/askstart.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <filesystem>

#include "core/textutil.h"
#include "gui/units.h"
#include "platform/paths.h"

namespace ql {

namespace {

QGroupBox* group(const char16_t* caption, QWidget* parent) { return new QGroupBox(qs(caption), parent); }

}  // namespace

AskStartDialog::AskStartDialog(Machine& m, QWidget* owner) : QDialog(owner), m_(m) {
  setWindowTitle(QStringLiteral("Построение EXE-файла"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  auto* grid = new QGridLayout(this);

  QGroupBox* output = group(u"Выходной файл", this);
  auto* outputRow = new QHBoxLayout(output);
  Text2 = new QLineEdit(output);
  Command3 = new QPushButton(QStringLiteral("..."), output);
  Command3->setFixedWidth(32);
  outputRow->addWidget(Text2);
  outputRow->addWidget(Command3);
  grid->addWidget(output, 0, 0, 1, 2);

  QGroupBox* start = group(u"Стартовое S-выражение:", this);
  Text1 = new QPlainTextEdit(start);
  Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text1->setFixedHeight(80);
  (new QVBoxLayout(start))->addWidget(Text1);
  grid->addWidget(start, 1, 0, 1, 2);

  QGroupBox* definitions = group(u"Функции, константы, переменные", this);
  List1 = new QListWidget(definitions);
  List1->setSortingEnabled(true);
  (new QVBoxLayout(definitions))->addWidget(List1);
  grid->addWidget(definitions, 2, 0, 2, 1);

  QGroupBox* parameters = group(u"Параметры ", this);
  auto* parameterGrid = new QGridLayout(parameters);
  List2 = new QListWidget(parameters);
  List2->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  List2->setMinimumWidth(360);
  Text3 = new QLineEdit(parameters);
  Command4 = new QToolButton(parameters);
  Command4->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton));
  Command4->setToolTip(QStringLiteral("Занести"));
  parameterGrid->addWidget(List2, 0, 0, 1, 2);
  parameterGrid->addWidget(Text3, 1, 0);
  parameterGrid->addWidget(Command4, 1, 1);
  grid->addWidget(parameters, 2, 1);

  QGroupBox* window = group(u"Параметры диспетчерской формы:", this);
  auto* windowRows = new QVBoxLayout(window);
  chkShowDisp = new QCheckBox(QStringLiteral("Отображать диспетчерскую форму при старте."), window);
  Label1 = new QLabel(QStringLiteral("Заголовок окна диспетчерской формы:"), window);
  Text4 = new QLineEdit(window);
  windowRows->addWidget(chkShowDisp);
  windowRows->addWidget(Label1);
  windowRows->addWidget(Text4);
  grid->addWidget(window, 3, 1);

  auto* endGroup = new QGroupBox(this);
  chkTerminate = new QCheckBox(QStringLiteral("Сообщать о завершении "), endGroup);
  (new QVBoxLayout(endGroup))->addWidget(chkTerminate);
  grid->addWidget(endGroup, 4, 0, 1, 2);

  auto* buttons = new QHBoxLayout;
  Command1 = new QPushButton(QStringLiteral("Принять"), this);
  Command2 = new QPushButton(QStringLiteral("Закрыть"), this);
  buttons->addStretch();
  buttons->addWidget(Command1);
  buttons->addWidget(Command2);
  grid->addLayout(buttons, 5, 0, 1, 2);

  chkShowDisp->setChecked(true);
  chkTerminate->setChecked(true);
  // Lets eventFilter() see the keys typed in Text3 before the line edit does.
  Text3->installEventFilter(this);
  connect(Command3, &QPushButton::clicked, this, [this] { pickOutput(); });
  connect(Command4, &QToolButton::clicked, this, [this] { storeRow(); });
  // Needed beside the next connection, because a click on the row that is already current changes
  // no row.
  connect(List2, &QListWidget::itemClicked, this, [this] { rowClicked(); });
  // The row also changes when the list is refilled from code; the focus test keeps that from
  // loading the editor and pulling the focus to Text3.
  connect(List2, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && List2->hasFocus()) rowClicked();
  });
  connect(chkShowDisp, &QCheckBox::clicked, this, [this] { showDispClicked(); });
  connect(Command1, &QPushButton::clicked, this, [this] {
    flgConfirm = true;
    hide();
  });
  connect(Command2, &QPushButton::clicked, this, [this] {
    flgConfirm = false;
    hide();
  });
  // setChecked() emits no clicked signal, so the caption field is matched to the check box by
  // hand.
  showDispClicked();
}

void AskStartDialog::prepare() {
  // Closing by the title bar touches no flag, so this reset makes it count as a refusal.
  flgConfirm = false;
  Text2->setText(qs(fromUtf8((homeFolder() / "noname").string())));
  List1->clear();
  for (const ExeEntry& e : exeEntries(m_)) {
    // Giving the list as parent inserts the item at once, at its sorted place. Each entry starts
    // ticked, so ticks cleared for an earlier build do not survive.
    auto* item = new QListWidgetItem(qs(e.text), List1);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  if (List1->count() > 0) List1->setCurrentRow(0);
  List2->clear();
  for (const Text& row : parametersInForce(m_.settings)) List2->addItem(qs(row));
  Text3->clear();
}

ExeRequest AskStartDialog::request() const {
  ExeRequest r;
  r.path = txt(Text2->text());
  r.start = txt(Text1->toPlainText());
  r.caption = txt(Text4->text());
  // Bounded by both counts: a shorter list leaves the remaining rows of the request at their
  // defaults, and a longer one cannot write past the array.
  for (int i = 0; i < int(ExeParameterCount) && i < List2->count(); ++i) r.rows[std::size_t(i)] = txt(List2->item(i)->text());
  r.showWindow = chkShowDisp->isChecked();
  r.reportEnd = chkTerminate->isChecked();
  for (int i = 0; i < List1->count(); ++i)
    if (List1->item(i)->checkState() == Qt::Checked) r.ticked.insert(txt(List1->item(i)->text()));
  return r;
}

void AskStartDialog::pickOutput() {
  const Text folder = fromUtf8(homeFolder().string());
  // Asks again, after a beep, while the chosen file name is that of a system program; only the
  // name without its folder is tested. Cancelling returns an empty text and leaves Text2 as it
  // was.
  for (;;) {
    Text chosen = m_.host->chooseSaveFile(u"Все файлы|*", folder, u"Выбор пути и имени EXE-файла");
    if (chosen.empty()) return;
    const Text name = fromUtf8(std::filesystem::path(toUtf8(chosen)).filename().string());
    if (!isSystemProgramName(name)) {
      Text2->setText(qs(chosen));
      return;
    }
    QApplication::beep();
  }
}

void AskStartDialog::rowClicked() {
  row_ = List2->currentRow();
  if (row_ < 0) return;
  const Text row = txt(List2->item(row_)->text());
  // The value is what follows the first "=", so "X = 100" puts "100" into the editor. In a row
  // without "=" find() gives npos, npos + 1 wraps to 0, and the whole row is shown.
  Text3->setText(qs(trimBlanks(TextView(row).substr(row.find(u'=') + 1))));
  Text3->setFocus();
}

void AskStartDialog::storeRow() {
  const Text value = trimBlanks(txt(Text3->text()));
  // An empty value keeps the old one. The range test also covers a row_ remembered from before the
  // list was rebuilt.
  if (value.empty() || row_ < 0 || row_ >= List2->count()) return;
  const Text row = txt(List2->item(row_)->text());
  // Keeps everything up to and including "=": storing 200 over "X = 100" gives "X = 200".
  List2->item(row_)->setText(qs(row.substr(0, row.find(u'=') + 1) + u" " + value));
}

void AskStartDialog::showDispClicked() {
  const bool on = chkShowDisp->isChecked();
  Text4->setEnabled(on);
  QPalette p = Label1->palette();
  // The label itself stays enabled, so its grey has to be painted through the palette.
  p.setColor(QPalette::WindowText, on ? Qt::black : QColor(0x80, 0x80, 0x80));
  Label1->setPalette(p);
}

void AskStartDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // On each showing the editor belongs to no row, so a value typed in Text3 is not stored until a
  // row has been chosen.
  row_ = -1;
  Text2->setFocus();
  Text2->end(false);
}

// Makes Text3 and List2 work as one editor. Enter stores the value and goes to the list, where the
// next arrow key loads another row. Up and Down move directly from the field to the neighbouring
// row. Returning true keeps these keys from the line edit and from the dialog, whose default
// button Enter would press.
bool AskStartDialog::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Text3 && e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      storeRow();
      List2->setFocus();
      return true;
    }
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
      List2->setFocus();
      // A step past either end leaves the row where it is. From row 0, Up gives -1 and is ignored.
      const int row = List2->currentRow() + (key->key() == Qt::Key_Up ? -1 : 1);
      if (row >= 0 && row < List2->count()) List2->setCurrentRow(row);
      // Called even when the row did not move, to bring the focus back to Text3. It reloads the
      // row's value, so typing that was not stored with Enter is replaced.
      rowClicked();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace ql
