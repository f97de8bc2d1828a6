// The about box frmAbout: the product and its version, a credit to the
// project's developers, three links that open through the desktop, and one
// of two pictures chosen by the parity of the minute at each activation.
#pragma once

#include <QDialog>
#include <QTime>
#include <functional>

#include "core/host.h"

class QLabel;

namespace ql {

class AboutBox : public QDialog {
 public:
  // `product` is "Quillane " in the development environment and
  // "Quillane-Lib " in the server; the version follows it.
  AboutBox(Host& host, const QString& product, QWidget* owner = nullptr);

  void Activate();    // the picture of this minute
  void linksNavy();   // every link back to its resting colour
  void closeBox();    // the Click of Label5

  QLabel* Image1 = nullptr;
  QLabel* Image2 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;  // the project's site
  QLabel* Label4 = nullptr;  // a letter to the developers
  QLabel* Label6 = nullptr;  // the developers' site
  QLabel* Label5 = nullptr;  // "Закрыть"
  std::function<QTime()> clock = [] { return QTime::currentTime(); };

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  Host& host_;
};

}  // namespace ql
