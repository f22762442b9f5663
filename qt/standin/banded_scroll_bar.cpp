#include "qt/standin/banded_scroll_bar.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace rovanta {

void BandedScrollBar::paintEvent(QPaintEvent* event) {
  // Pressed or hovered parts are drawn from state only the bar itself
  // knows, and a style whose bars fade in and out paints them its own way.
  if (underMouse() || QGuiApplication::mouseButtons() != Qt::NoButton ||
      style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) {
    QScrollBar::paintEvent(event);
    return;
  }
  QStyleOptionSlider option;
  initStyleOption(&option);
  option.subControls = QStyle::SC_All;
  // Each band is drawn on its own image, whose edges bound every fill, and
  // laid on the bar. The image reaches a little past the band on both sides:
  // where an edge cuts a rounded corner, its pixels next to the cut come out
  // a shade off.
  QPainter painter(this);
  painter.setClipRegion(event->region());
  const QRect dirty = event->rect();
  const bool down = orientation() == Qt::Vertical;
  const int first = down ? dirty.top() : dirty.left(), last = down ? dirty.bottom() : dirty.right();
  const qreal scale = devicePixelRatioF();
  const int length = BandLength(orientation());
  for (int at = first; at <= last; at += length) {
    const QRect band = (down ? QRect(dirty.left(), at, dirty.width(), length)
                             : QRect(at, dirty.top(), length, dirty.height())) & dirty;
    const QRect drawn = down ? band.adjusted(0, -kMargin, 0, kMargin) : band.adjusted(-kMargin, 0, kMargin, 0);
    QImage image(drawn.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter on_image(&image);
    on_image.translate(-drawn.topLeft());
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &on_image, this);
    on_image.end();
    const QRect part(band.topLeft() - drawn.topLeft(), band.size());
    painter.drawImage(band.topLeft(), image,
                      QRectF(QPointF(part.topLeft()) * scale, QSizeF(part.size()) * scale));
  }
}

}  // namespace rovanta
