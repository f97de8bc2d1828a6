// The automation server's host: pellion shows no window of its own. What
// the PRINT family writes is the statement's output text; boxes come up
// without an owner or, without a display, go to standard error and return
// at once; EXIT sets the termination flag and the process goes on. The
// server's READ and RDS are bound over the engine's, and the file, colour
// and font dialogs run the dialog watcher while they are up.
#pragma once

#include <QObject>
#include <QTimer>
#include <vector>

#include "core/machine.h"
#include "gui/qthost.h"
#include "platform/automation/variant.h"

namespace ql {

// timWinWatch: every 300 ms while a dialog of ours is up, the first of our
// own top-level windows with one of the dialog titles is brought to the
// front and the watch stops. The dialogs themselves stay on top of other
// windows from the moment they are shown. Other programs' windows are never
// touched.
class DialogWatcher : public QObject {
 public:
  DialogWatcher();
  void start() { timer_.start(); }
  void stop() { timer_.stop(); }
  bool active() const { return timer_.isActive(); }
  // One pass; true when a dialog was found.
  bool pass();

 private:
  QTimer timer_;
};

class ServerHost : public QtHost {
 public:
  explicit ServerHost(Machine& m);

  void message(TextView text) override;
  Text inputBox(TextView prompt) override;
  bool askYesNo(TextView question) override;
  Answer askYesNoCancel(TextView question) override;
  Text chooseOpenFile(TextView filter, TextView folder, TextView title) override;
  Text chooseSaveFile(TextView filter, TextView folder, TextView title) override;
  std::optional<uint32_t> chooseColor(TextView caption, std::optional<uint32_t> start) override;
  std::optional<FontChoice> chooseFont(TextView caption, const std::optional<FontChoice>& start) override;
  void appendOutput(TextView text) override { m_.pendingOutput += text; }
  void endProgram() override { flgTerm = true; }
  std::span<const std::span<const Binding>> extraBindings() const override { return tables_; }
  bool serverWindows() const override { return true; }
  Machine* machine() const override { return &m_; }

  // Whether boxes and dialogs can be shown at all (false on the offscreen platform).
  bool hasDisplay() const { return display_; }

  bool flgTerm = false;                     // FlgTerm: EXIT, or the end of the client's input
  automation::ObjectRef clientInput;        // ClientInput (Set_Stinp)
  int32_t clientConsole = 0;                // ClientConsole (Set_conHwnd)
  Text lastExprText;                        // LastExprText: the text last handed to the reader
  Text rdsLastDir;                          // RdsLastDir: where RDS's dialog opens next
  DialogWatcher watcher;

 private:
  template <class Show>
  auto watched(Show show);

  Machine& m_;
  bool display_;
  std::vector<std::span<const Binding>> tables_;
};

// The server's host, as the builtins bound by it see it.
inline ServerHost& serverHost(Machine& m) { return static_cast<ServerHost&>(*m.host); }

// The system atoms and builtins the server leaves out of its object list.
bool serverOmits(TextView name);

// The server's READ and RDS.
Ref lspReadServer(Machine& m, Obj* args);
Ref lspRdsServer(Machine& m, Obj* file);

}  // namespace ql
