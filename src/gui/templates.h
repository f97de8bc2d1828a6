// Code templates: the template file, groups of named pieces of Lisp text,
// and the picker frmAskPatt that lists one group at a time, searches it and
// inserts the chosen template into any plain-text box, on new lines after
// the caret's line, indented by the caret's column.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace ql {

struct CodeTemplate {
  QString name;  // key word, blank, description
  QString body;  // its lines, each ending in "\n"
  int group = 0; // 1-based; 0 above the first group header, never listed
};

struct TemplateFile {
  static constexpr int MaxTemplates = 300, MaxGroups = 200, MaxBodyLines = 100;
  QStringList groups;
  std::vector<CodeTemplate> templates;
};

// Lines "::group", ":template", ":#comment" and body lines; what goes
// beyond the limits is dropped.
TemplateFile parseTemplates(const QString& text);

// "Patt/patterns.patt" of the home folder when present (the user's own),
// else the one shipped in the share folder.
std::filesystem::path templateFilePath();

// The picker's lines of one group: key words padded to the longest, " - ",
// the description. A name without a blank is all key word.
QStringList templateLines(const std::vector<const CodeTemplate*>& group);

// Inserts a template's body into the box after the caret's line, each line
// indented by the caret's column (+1 on a later line, -1 on the first), and
// one line of indent at the end; the caret stays. The lines inserted, each
// ending in "\n", with one more empty line.
QString insertTemplateText(QPlainTextEdit* box, const QString& body);

class TemplatePicker : public QDialog {
 public:
  explicit TemplatePicker(const std::filesystem::path& file, QWidget* owner = nullptr);

  // Shows the picker modal over `owner` for the box; when it has hidden
  // itself, the box holds the template.
  void showFor(QPlainTextEdit* box, QWidget* owner);

  void selectGroup(int index);  // the Click of Combo1
  void FindFirst();
  void FindNext();
  void InsertTemplate();

  QComboBox* Combo1 = nullptr;
  QListWidget* lstPatt = nullptr;
  std::vector<int> lstNum;  // the template index of each line of lstPatt
  QLineEdit* txtSearch = nullptr;
  QPushButton* cmdFst = nullptr;
  QPushButton* cmdNxt = nullptr;
  QCheckBox* chkSave = nullptr;
  QPushButton* Command1 = nullptr;  // "OK"
  QPushButton* Command2 = nullptr;  // "Закрыть"
  QPlainTextEdit* rtfBox = nullptr;
  int searchPos = 0;
  int scrollExtent = 0;  // the widest line in pixels, 0 when all fit
  int beeps = 0;

 private:
  void createControls();
  void searchChanged();
  bool findFrom(int first);
  void beep();

  TemplateFile file_;
};

}  // namespace ql
