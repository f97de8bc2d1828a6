// The status bar of the program windows: six panels of fixed widths (the
// last one stretched by its window), each with its text and tooltip, and
// the progress bar clsProgBar that paints a percentage over one panel
// while a long operation runs. The picture stays until the panel's text is
// written again.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <array>
#include <functional>

namespace ql {

class StatusPanels : public QWidget {
 public:
  static constexpr int Count = 6;
  StatusPanels(const std::array<int, Count>& widths, const std::array<QString, Count>& tips,
               QWidget* parent);

  // Panels are numbered from 1.
  void setText(int panel, const QString& text);
  QString text(int panel) const { return texts_[panel - 1]; }
  // A key-state panel: its text shown in grey while the key is off.
  void setGreyed(int panel, bool greyed);
  bool greyed(int panel) const { return greyed_[panel - 1]; }
  void setPanelWidth(int panel, int width);
  int panelWidth(int panel) const { return widths_[panel - 1]; }
  int panelLeft(int panel) const;
  // The least width of a panel that shows the text whole.
  int widthFor(const QString& text) const;

  // Paints over the panel, in the bar's own coordinates.
  void paintOver(int panel, const std::function<void(QPainter&)>& draw);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* e) override;

 private:
  std::array<int, Count> widths_;
  std::array<QString, Count> tips_;
  std::array<QString, Count> texts_;
  std::array<bool, Count> greyed_{};
  QImage overlay_;
  int overlayPanel_ = 0;  // the panel the overlay covers, 0 none
};

// A percentage bar over one status panel; made for one operation.
class clsProgBar {
 public:
  int32_t Min = 0, Max = 100, value = 0;
  QColor BColor{130, 130, 180};  // the part still to do
  QColor FColor{0, 0, 128};      // the part done
  QColor tColor{255, 255, 0};    // the percentage text

  // Paints value / |Max - Min| of the panel when the filled width changed.
  // The panel is measured at the first call only.
  void ShowProgress(StatusPanels& bar, int panel);

 private:
  bool initialized_ = false;
  int left_ = 0, width_ = 0, height_ = 0;
  QRect textRect_;
  int lastWidth_ = -1;
};

}  // namespace ql
