// The configuration dialog frmConfig, of ostrane and, in its shorter
// variant, of pellion: the settings of the configuration file in fields,
// filled with the settings in force, and SaveConfig, the writer that checks
// them and rewrites the file (the desktop's also with the looks of the two
// boxes at that moment). Most settings take effect at the next start; the
// writer stores the manual-collection switch (and on the desktop the
// external editor and the command line) into the running settings at once.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>

#include "core/machine.h"
#include "startup/config.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ql {

class ConfigDialog : public QDialog {
 public:
  // The running settings are the machine's; its host shows the messages
  // and the pickers.
  ConfigDialog(Program program, Machine& m, QWidget* owner);

  // Fills the fields with the settings in force; marks the dialog changed.
  void fill(const Settings& s);
  void SaveConfig();

  std::filesystem::path file;    // the configuration file the writer replaces
  std::filesystem::path folder;  // where the "..." pickers start
  bool flgChange = false;
  bool flgOk = false;  // the server's: the last SaveConfig wrote the file
  // The desktop's: puts the boxes' colours and fonts, as they are now, into
  // the settings to write.
  std::function<void(Settings&)> takeLooks;

  QLineEdit *txtOst, *txtAst, *txtLex, *txtHash, *txtOut = nullptr, *txtNBLOB, *txtSTAT, *txtNWin,
      *txtNFStream, *txtNCOM, *txtInt, *txtDlg, *txtLib, *txtGC, *txtCMDLINE = nullptr,
      *txtExtEditor = nullptr;
  QRadioButton *optDot, *optNum, *optNil;
  QCheckBox *chkLog = nullptr, *chkSavePos = nullptr, *chkGC;
  QPushButton *Command1, *Command2, *Command3, *Command4 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  bool desktop() const { return program_ == Desktop; }
  QLineEdit* numberField(const char16_t* caption);
  void pickFile(QLineEdit* field, TextView filter);
  bool readFields(Settings& s);

  Program program_;
  Machine& m_;
};

}  // namespace ql
