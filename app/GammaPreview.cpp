/*
 * Draws the square anew in each paintEvent from the current size, screen ratio and gamma;
 * set_gamma just stores a changed value and asks for a repaint.
 */
#include "GammaPreview.h"

#include "ScreenImage.h"
#include "model/GammaScale.h"

#include <QPainter>

GammaPreview::GammaPreview(QWidget* parent) : QWidget(parent) {
  setAccessibleName("Gamma scale");
  setMinimumSize(40, 40);
}

void GammaPreview::set_gamma(double gamma) {
  if (gamma == correction) return;
  correction = gamma;
  update();
}

void GammaPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  // Built in device pixels so that the one-pixel lines stay sharp on a
  // high-density screen.
  const qreal ratio = devicePixelRatioF();
  const int device_width = qRound(width() * ratio), device_height = qRound(height() * ratio);
  const int side = gamma_scale_side(device_width, device_height);
  if (side <= 0) return;
  QImage square = image_from_pixmap(*make_gamma_scale(side, correction));
  square.setDevicePixelRatio(ratio);
  // The margin is halved in whole device pixels before scaling: 165 wide with a side of 151 gives
  // 7, drawn at 7 / 1.5 on a 1.5 screen.
  painter.drawImage(QPointF((device_width - side) / 2 / ratio, (device_height - side) / 2 / ratio),
                    square);
}
