// Dialog 153, "Conversion to Nefo(tm) in Progress": the progress bar 1064,
// the text 1065 of the step under way and Cancel. It is shown
// application-modal with show(), so the main window takes no input while a
// conversion runs and the event loop keeps going.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class ConversionProgressDlg : public QDialog {
  Q_OBJECT
public:
  static constexpr int kProgressBar = 1064;
  static constexpr int kText = 1065;

  ConversionProgressDlg(const QString& first_text, QWidget* parent);

  void set_progress(const QString& text, int percent);
  QProgressBar* bar() const { return progress; }
  QLabel* text() const { return step; }
  QPushButton* cancel_button() const { return cancel; }

signals:
  // Cancel, Esc or the window's close box.
  void cancel_requested();

protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

private:
  QProgressBar* progress;
  QLabel* step;
  QPushButton* cancel;
};
