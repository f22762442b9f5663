// A scroll bar painted in short bands across it. The raster engine hands
// any fill or line of more than a few dozen pixels' runs to its pooled
// threads and waits for them; the stand-in's pane and activity list repaint
// their bars at each line in the room, so a waiting program woke several
// times a line for nothing but that. The pixels are the same: each band draws
// the whole bar, clipped to the band.
#pragma once

#include <QScrollBar>

namespace rovanta {

class BandedScrollBar final : public QScrollBar {
 public:
  BandedScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

  // Pixels: a band and the margin drawn on each side of it stay below where
  // the pool takes over.
  static constexpr int kBand = 64;
  static constexpr int kMargin = 8;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace rovanta
