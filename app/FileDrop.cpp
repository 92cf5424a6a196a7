/*
 * Filters the events of one window, accepting a drag when at least one of its URLs is an existing
 * local file. Other drags and events go on to the window's own handling. A drop hands its paths to
 * the open callback from the event loop, not from within the event.
 */
#include "FileDrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

FileDrop::FileDrop(QWidget* window, std::function<void(const QStringList&)> open_files)
    : QObject(window), open(std::move(open_files)) {
  window->setAcceptDrops(true);
  window->installEventFilter(this);
}

QStringList FileDrop::local_files(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  // isFile leaves out folders and paths that no longer exist, so a drag of folders alone counts as
  // empty.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) files << url.toLocalFile();
  return files;
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
  case QEvent::DragEnter:
  case QEvent::DragMove: {
    // Enter and move events both derive from QDropEvent, so one cast serves both.
    auto* drag = static_cast<QDropEvent*>(event);
    if (local_files(drag->mimeData()).isEmpty()) return false;
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    return true;
  }
  case QEvent::Drop: {
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList files = local_files(drop->mimeData());
    if (files.isEmpty()) return false;
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // Opening may show dialogs and message boxes: not while the file manager
    // still waits for the drop to end.
    QTimer::singleShot(0, this, [this, files] { open(files); });
    return true;
  }
  default:
    return QObject::eventFilter(watched, event);
  }
}
