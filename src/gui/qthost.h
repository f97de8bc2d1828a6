// The Host of the programs with windows. Pumping runs Qt's pending events,
// at most once in a few milliseconds however often the evaluator asks; a
// waiting pass runs events as they come for up to its time; message and
// input boxes are titled "Quillane". The program's own windows (the output
// box, the status panels) come from a subclass.
#pragma once

#include <QString>
#include <chrono>

#include "core/host.h"

class QWidget;

namespace ql {

class QtHost : public Host {
 public:
  void pump() override;
  void waitPass(int ms) override;
  void message(TextView text) override;
  Text inputBox(TextView prompt) override;
  Text chooseOpenFile(TextView filter, TextView folder, TextView title) override;
  Text chooseSaveFile(TextView filter, TextView folder, TextView title) override;
  bool askYesNo(TextView question) override;
  void setBusyPointer(bool busy) override;
  std::span<const std::span<const Binding>> extraBindings() const override;

 protected:
  // The window that owns the boxes: the active window, if any.
  virtual QWidget* dialogOwner() const;

 private:
  std::chrono::steady_clock::time_point lastPump_;
};

// "Файлы LISP(*.lsp)|*.lsp|…" as Qt's filter: "Файлы LISP(*.lsp) (*.lsp);;…".
QString qtFileFilter(TextView filter);

}  // namespace ql
