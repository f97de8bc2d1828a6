/*
 * Reads a template file into groups and templates, formats one group as aligned list lines, and
 * runs the dialog that picks a template and puts it into a text box. The picker reads its file
 * once, at construction. After that selectGroup() fills lstPatt and lstNum together, the search
 * moves the current row, and InsertTemplate() goes from that row through lstNum back to file_.
 * Whatever refills or reorders lstPatt must therefore do the same to lstNum.
 */
#include "gui/templates.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "gui/units.h"
#include "platform/paths.h"
#include "platform/textfile.h"

namespace ql {

namespace fs = std::filesystem;

TemplateFile parseTemplates(const QString& text) {
  TemplateFile file;
  QString all = text;
  all.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  QStringList lines = all.split(u'\n');
  // A final line break makes split() yield an extra empty string, which would otherwise count as
  // one more body line.
  if (all.endsWith(u'\n')) lines.removeLast();
  int group = 0;
  CodeTemplate* current = nullptr;  // nullptr: body lines go nowhere
  int bodyLines = 0;
  for (const QString& line : lines) {
    // The longer markers are tested first, since ":#" and "::" also begin with ":". A comment line
    // leaves `current` alone, so a body goes on after it.
    if (line.startsWith(QStringLiteral(":#"))) continue;
    if (line.startsWith(QStringLiteral("::"))) {
      // Past the limit the number turns to -1, so templates under a dropped header are dropped too
      // instead of joining the group before.
      group = file.groups.size() < TemplateFile::MaxGroups ? int(file.groups.size()) + 1 : -1;
      if (group > 0) file.groups << line.mid(2).trimmed();
      current = nullptr;
    } else if (line.startsWith(u':')) {
      current = nullptr;
      if (group < 0 || file.templates.size() >= TemplateFile::MaxTemplates) continue;
      file.templates.push_back({line.mid(1).trimmed(), QString(), group});
      // push_back() may move the elements, so the pointer is taken anew after each one.
      current = &file.templates.back();
      bodyLines = 0;
    } else if (current && bodyLines < TemplateFile::MaxBodyLines) {
      current->body += line + u'\n';
      ++bodyLines;
    }
  }
  return file;
}

fs::path templateFilePath() {
  fs::path own = homeFolder() / "Patt" / "patterns.patt";
  // With an error code a failed lookup counts as no such file; the overload without it would
  // throw.
  std::error_code ignored;
  if (fs::is_regular_file(own, ignored)) return own;
  return shareFolder(executableDir()) / "Patt" / "patterns.patt";
}

QStringList templateLines(const std::vector<const CodeTemplate*>& group) {
  auto keyLength = [](const QString& name) {
    qsizetype blank = name.indexOf(u' ');
    return blank < 0 ? name.size() : blank;
  };
  // For "IF test" and "LAMBDA args" the width is 6, which gives "IF     - test" and "LAMBDA -
  // args".
  qsizetype width = 0;
  for (const CodeTemplate* t : group) width = std::max(width, keyLength(t->name));
  QStringList lines;
  for (const CodeTemplate* t : group) {
    qsizetype key = keyLength(t->name);
    lines << t->name.left(key) + QString(width - key, u' ') + QStringLiteral(" - ") +
                 t->name.mid(key).trimmed();
  }
  return lines;
}

QString insertTemplateText(QPlainTextEdit* box, const QString& body) {
  QString text = box->toPlainText();
  int caret = box->textCursor().position();
  // At least 1, because with the caret at 0 the search would start from -1, which lastIndexOf()
  // takes as the last character.
  int p = std::max(caret, 1);
  qsizetype lineBreak = text.lastIndexOf(u'\n', p - 1);
  // In "ab\ncd" with the caret at 5 the break is at 2 and the indent is 3; with the caret at 2 no
  // break precedes it and the indent is 1.
  QString indent(lineBreak < 0 ? p - 1 : p - lineBreak, u' ');
  QStringList lines = body.split(u'\n');
  QString block = QStringLiteral("\n");
  // A body that ends in "\n" splits into one more, empty, string, and that one becomes the closing
  // line of indent.
  for (const QString& line : lines) block += indent + line + u'\n';
  // The text is split at p, so what stood to the right of it follows the block. setPlainText()
  // sends the caret to the start, hence the cursor is set again below, capped because
  // characterCount() also counts the final block separator.
  box->setPlainText(text.left(p) + block + text.mid(p));
  QTextCursor back = box->textCursor();
  back.setPosition(std::min(p, int(box->document()->characterCount()) - 1));
  box->setTextCursor(back);
  // The returned lines carry no indent, so the clipboard copy can be pasted at another column.
  return lines.join(u'\n') + u'\n';
}

// ---- the picker ----

namespace {

// Enter in the search box starts the search, as the first button does.
class SearchBox : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void()> onEnter;

 protected:
  // Enter is consumed here and reaches neither QLineEdit nor the dialog, which would press its
  // default button. While onEnter is unset it takes the ordinary way.
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onEnter) {
      onEnter();
      return;
    }
    QLineEdit::keyPressEvent(e);
  }
};

}  // namespace

TemplatePicker::TemplatePicker(const fs::path& path, QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Выбирайте шаблон"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(toPixels(7200), toPixels(5520));
  QFont font(fontFamily(u"Fixedsys"));
  font.setPointSize(10);
  setFont(font);
  createControls();
  Text text;
  // A file that cannot be read leaves file_ empty, and the picker then opens without groups or
  // lines.
  if (readTextFile(path, text)) file_ = parseTemplates(qs(text));
  Combo1->addItems(file_.groups);
  // The combo box emits activated only for a choice by the user, so the first group has to be
  // listed by a direct call.
  if (!file_.groups.isEmpty()) selectGroup(0);
}

void TemplatePicker::createControls() {
  Combo1 = new QComboBox(this);
  Combo1->setGeometry(twipsRect(120, 120, 6960, 375));
  connect(Combo1, &QComboBox::activated, this, [this](int index) { selectGroup(index); });
  lstPatt = new QListWidget(this);
  lstPatt->setGeometry(twipsRect(120, 600, 6960, 3135));
  connect(lstPatt, &QListWidget::itemDoubleClicked, this, [this] { InsertTemplate(); });

  auto* frame = new QGroupBox(QStringLiteral("Искать:"), this);
  frame->setGeometry(twipsRect(120, 3840, 4560, 855));
  auto* search = new SearchBox(frame);
  search->onEnter = [this] { FindFirst(); };
  txtSearch = search;
  txtSearch->setGeometry(twipsRect(120, 300, 3240, 420));
  connect(txtSearch, &QLineEdit::textChanged, this, [this] { searchChanged(); });
  cmdFst = new QPushButton(QStringLiteral(">"), frame);
  cmdFst->setGeometry(twipsRect(3420, 300, 480, 420));
  cmdFst->setToolTip(QStringLiteral("Начать поиск"));
  cmdFst->setEnabled(false);
  connect(cmdFst, &QPushButton::clicked, this, [this] { FindFirst(); });
  cmdNxt = new QPushButton(QStringLiteral(">>"), frame);
  cmdNxt->setGeometry(twipsRect(3960, 300, 480, 420));
  cmdNxt->setToolTip(QStringLiteral("Продолжить поиск"));
  cmdNxt->setEnabled(false);
  connect(cmdNxt, &QPushButton::clicked, this, [this] { FindNext(); });

  chkSave = new QCheckBox(QStringLiteral("Сохранить в буфере обмена"), this);
  chkSave->setGeometry(twipsRect(120, 4800, 4560, 375));
  chkSave->setChecked(true);
  Command1 = new QPushButton(QStringLiteral("OK"), this);
  Command1->setGeometry(twipsRect(4920, 3960, 2160, 495));
  // Keeps OK from becoming the button that Enter presses elsewhere in the dialog.
  Command1->setAutoDefault(false);
  connect(Command1, &QPushButton::clicked, this, [this] { InsertTemplate(); });
  Command2 = new QPushButton(QStringLiteral("Закрыть"), this);
  Command2->setGeometry(twipsRect(4920, 4680, 2160, 495));
  Command2->setAutoDefault(false);
  connect(Command2, &QPushButton::clicked, this, [this] { hide(); });
}

void TemplatePicker::showFor(QPlainTextEdit* box, QWidget* owner) {
  rtfBox = box;
  // setParent() without the flags would make the dialog an ordinary child widget inside the owner.
  // exec() below returns as soon as the picker is hidden, whether by an insertion or by Закрыть.
  if (parentWidget() != owner) setParent(owner, windowFlags());
  exec();
}

// `index` counts from 0 while groups count from 1, so the first entry lists the templates of group
// 1.
void TemplatePicker::selectGroup(int index) {
  lstPatt->clear();
  lstNum.clear();
  std::vector<const CodeTemplate*> group;
  std::vector<int> numbers;
  for (std::size_t i = 0; i < file_.templates.size(); ++i)
    if (file_.templates[i].group == index + 1) {
      group.push_back(&file_.templates[i]);
      numbers.push_back(int(i));
    }
  QStringList lines = templateLines(group);
  QFontMetrics metrics(lstPatt->font());
  int widest = 0;
  for (const QString& line : lines)
    widest = std::max(widest, metrics.horizontalAdvance(line + QStringLiteral("ШШ")));
  // An exchange sort by character codes, as the picker always sorted.
  for (qsizetype i = 0; i < lines.size(); ++i)
    for (qsizetype j = i + 1; j < lines.size(); ++j)
      if (lines[j] < lines[i]) {
        std::swap(lines[i], lines[j]);
        std::swap(numbers[i], numbers[j]);
      }
  lstPatt->addItems(lines);
  lstNum = numbers;
  // `widest` includes two wide letters of margin, so the scroll bar is allowed a little before a
  // line really touches the edge.
  scrollExtent = widest > lstPatt->viewport()->width() ? widest : 0;
  lstPatt->setHorizontalScrollBarPolicy(scrollExtent ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  searchPos = 0;
}

// A changed text makes the last match meaningless, so >> stays off until a new search finds
// something.
void TemplatePicker::searchChanged() {
  cmdFst->setEnabled(!txtSearch->text().isEmpty());
  cmdNxt->setEnabled(false);
}

// Both sides are lowered to ignore case, and the whole shown line is searched, description
// included. The search does not wrap; a miss leaves the selection and searchPos as they were.
bool TemplatePicker::findFrom(int first) {
  QString wanted = txtSearch->text().toLower();
  for (int i = first; i < lstPatt->count(); ++i)
    if (lstPatt->item(i)->text().toLower().contains(wanted)) {
      lstPatt->setCurrentRow(i);
      searchPos = i;
      cmdNxt->setEnabled(true);
      return true;
    }
  return false;
}

void TemplatePicker::FindFirst() {
  if (txtSearch->text().trimmed().isEmpty()) return;
  searchPos = 0;
  findFrom(0);
}

void TemplatePicker::FindNext() {
  if (txtSearch->text().trimmed().isEmpty()) return;
  // The last match stays selected when nothing follows it; only the button goes off.
  if (!findFrom(searchPos + 1)) cmdNxt->setEnabled(false);
}

void TemplatePicker::InsertTemplate() {
  int row = lstPatt->currentRow();
  // The current row may be unselected, so both are tested. A refusal only beeps and leaves the
  // picker open.
  if (row < 0 || !lstPatt->item(row)->isSelected() || !rtfBox) {
    beep();
    return;
  }
  QString lines = insertTemplateText(rtfBox, file_.templates[lstNum[row]].body);
  if (chkSave->isChecked()) QApplication::clipboard()->setText(lines);
  hide();
}

void TemplatePicker::beep() {
  ++beeps;
  QApplication::beep();
}

}  // namespace ql
