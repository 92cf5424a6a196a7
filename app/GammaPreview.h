// The gamma preview of the Preferences dialog (control 5002, "Gamma scale"):
// the striped grey square of make_gamma_scale, colour-corrected with the
// screen slider's gamma, centred on a white control.
#pragma once

#include <QWidget>

class GammaPreview : public QWidget {
  Q_OBJECT
public:
  explicit GammaPreview(QWidget* parent = nullptr);

  double gamma() const { return correction; }
  // Repaints the square with `gamma` (0.1..10).
  void set_gamma(double gamma);

  QSize sizeHint() const override { return {110, 110}; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  double correction = 1.0;
};
