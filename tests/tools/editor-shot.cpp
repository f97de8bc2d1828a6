// Photographs the built-in editor holding a file, then the template picker
// over it, from a real X screen: editor-shot FILE EDITOR.png PICKER.png.
#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "gui/templates.h"
#include "gui/units.h"
#include "ide/editor.h"
#include "ide/idehost.h"
#include "ide/textbox.h"
#include "startup/init.h"
#include "shot.h"

namespace {

// Answers the editor's Open dialog with the file given.
class ShotHost : public ql::IdeHost {
 public:
  using IdeHost::IdeHost;
  ql::Text file;
  ql::Text chooseOpenFile(ql::TextView, ql::TextView, ql::TextView) override { return file; }
  void message(ql::TextView) override {}
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4) return 2;
  QTemporaryDir home;
  qputenv("QUILLANE_HOME", home.path().toUtf8());
  ql::Machine m;
  ql::MainWindow window(m);
  ShotHost host(window, m);
  m.host = &host;
  ql::InitLisp(m);
  host.file = ql::txt(QString::fromLocal8Bit(argv[1]));
  window.showEditor();
  ql::EditorWindow& editor = window.editor();
  editor.Open();
  bool ok = shoot(&editor, argv[2]);
  ql::TemplatePicker& picker = window.templatePicker();
  picker.setParent(&editor, picker.windowFlags());
  picker.rtfBox = editor.rtfMain;
  picker.show();
  ok = shoot(&editor, argv[3]) && ok;
  m.host = m.ownHost.get();
  return ok ? 0 : 1;
}
