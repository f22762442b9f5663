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
  // the pool takes over. Across a bar the limit is nearer: each pixel of a
  // line along the bar is a run of its own, and a band holds two such lines
  // (an image of 48 px across already goes to the pool, one of 40 does not).
  static constexpr int kBandDown = 64;    // vertical bars
  static constexpr int kBandAcross = 24;  // horizontal bars
  static constexpr int kMargin = 8;

  static constexpr int BandLength(Qt::Orientation orientation) {
    return orientation == Qt::Vertical ? kBandDown : kBandAcross;
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace rovanta
