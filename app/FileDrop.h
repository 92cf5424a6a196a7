// Files dragged onto the main window from a file manager: local files are
// accepted, and once the drop has ended each one goes through File > Open.
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

class FileDrop : public QObject {
  Q_OBJECT
public:
  // Makes `window` accept drops; `open` receives the dropped paths in order.
  FileDrop(QWidget* window, std::function<void(const QStringList&)> open);

  // The local files of a drag, in order; empty when it carries none.
  static QStringList local_files(const QMimeData* data);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::function<void(const QStringList&)> open;
};
