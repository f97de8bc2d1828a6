// The graphics window table of a machine: slots 1..NWIN, each with its form,
// the window atom's name and the outer size last recorded (twips), and the
// count of slots handed out. Window atoms (class WINDOW) carry the list
// (width W height H title T backcolor B WINHANDLE slot); every graphics
// builtin finds its window through the rule of windowOf. EXIT and the
// machine reset unload every window, keeping names, count and atoms.
#pragma once

#include <QPointer>
#include <vector>

#include "core/machine.h"
#include "graphics/graphform.h"

namespace ql {

class QtHost;
class WinList;

struct WindowSlot {
  QPointer<GraphForm> form;
  Text name;
  int32_t height = 0, width = 0;  // twips
};

class WindowTable : public ResourceOwner {
 public:
  explicit WindowTable(Machine& m);
  ~WindowTable() override;
  void closeAll(Machine& m) override;

  // Slots 1..NWIN; the columns are allocated afresh after a reset, with the
  // NWIN the configuration gives then.
  int size();
  WindowSlot& slot(int n) { return slots_[std::size_t(n)]; }
  GraphForm* formAt(int n);
  bool anyWindow();
  // Records the form's outer size in its slot.
  void recordSize(int n);

  int16_t count = 0;
  QPointer<WinList> list;  // the window list, once used

 private:
  Machine& m_;
  std::vector<WindowSlot> slots_;
  bool reallocate_ = false;
};

WindowTable& windowTable(Machine& m);
// The host with windows, or nullptr (the driver's and the engine's hosts).
QtHost* qtHost(Machine& m);
// A new window form in slot n, owned as the host says, its menu commands
// connected; from then on a host with windows carries SPROPL's window
// lists over through grwApplyPropList.
GraphForm* newWindowForm(Machine& m, int n);

// The window rule: a window atom's form, or a failure with
// who + ": Атом " + name + tail (tail " - не окно" or " - не окно!").
GraphForm* windowOf(Machine& m, Obj* win, const char16_t* who, const char16_t* tail = u" - не окно");
// The slot a window atom names (the value after WINHANDLE).
int windowSlot(Machine& m, Atom* win);

// Switches the main window's window-management command by whether a
// window exists.
void switchWindowCommand(Machine& m);
// Destroys a window the way GRWDESTROY does, by evaluating
// (GRWDESTROY (QUOTE atom)) after clearing the error and break flags.
void destroyThroughLisp(Machine& m, int slot);
// DestroyAllWindows.
void destroyAllWindows(Machine& m);
// Sizes a window for a drawing area of w x h pixels and records its size.
void sizeWindow(Machine& m, int slot, int w, int h);
// Window opacity: alpha 0..255, kept in the form's Tag.
void SetWindowAlpha(GraphForm& form, int alpha);
// Shows a window modeless, owned by the main window (not in the server).
void showOwned(Machine& m, GraphForm& form);

// SPROPL's applier: the new list, class atom first; false when refused.
bool grwApplyPropList(Machine& m, Obj* list);

}  // namespace ql
