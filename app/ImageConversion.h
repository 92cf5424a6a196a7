// Turning images into new documents: dialog 157 when its check box is on, the
// compression on a worker thread behind the application-modal progress
// window (Cancel stops it), and the new unsaved document. One conversion at
// a time: Open, Paste as New Image and each scanned image go through here.
//
// Scanned images are queued with queue_bitmap() and converted one after
// another from the event loop, each with its own dialog 157, progress window
// and document; an image that arrives while another is being converted waits.
#pragma once

#include "driver/ConversionSettings.h"
#include "driver/DocumentType.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <thread>

class ByteStream;
class QWidget;

class ImageConversion : public QObject {
  Q_OBJECT
public:
  enum class Outcome {
    Converted, // a new document shows the result
    Cancelled, // dialog 157 or the progress window was cancelled: nothing made
    Failed,    // the reason was shown; nothing made
    Busy,      // another conversion is under way: nothing done
  };

  // `owner`: the window that owns the dialogs (the main window).
  explicit ImageConversion(QWidget* owner);
  // Stops a conversion still running and waits for its thread.
  ~ImageConversion() override;

  // Paste and the scanner: a packed device-independent bitmap (its 40-byte
  // or longer header, colour table and pixels, without a file header).
  Outcome convert_bitmap(const QByteArray& packed_bitmap);
  // The scanner: converts `packed_bitmap` once the conversions before it
  // have ended; returns at once.
  void queue_bitmap(QByteArray packed_bitmap);

  // A conversion (its dialog 157, its progress or its new document) is
  // under way; Open, Paste and Acquire are disabled meanwhile.
  bool busy() const { return running; }

  // Only the compression itself, behind the progress window: `path` when
  // it is not empty, else `packed_bitmap`. The document goes to `out`; a
  // failure is shown before this returns. For Open's sequence, which shows
  // dialog 157 itself.
  Outcome compress(const QString& path, const QByteArray& packed_bitmap, DocumentType type,
                   ByteStream& out);

  // Tests: runs on the worker thread before the image is read.
  static void set_worker_start_hook(std::function<void()> hook);

  // One conversion's input, settings and result, shared with its thread.
  struct Job;

signals:
  void busy_changed(bool busy);
  // From the worker thread, delivered on the interface thread.
  void job_moved(int id, const QString& text, int percent);
  void job_ended(int id);

private:
  QWidget* owner;
  bool running = false;
  // The thread of the latest conversion; a new one waits for it, so a
  // cancelled conversion that is still winding down never overlaps the next.
  std::thread worker;
  std::shared_ptr<Job> current;
  std::deque<QByteArray> scanned;
  bool queue_scheduled = false;

  void set_running(bool on);
  void schedule_queue();
  void run_queue();
};
