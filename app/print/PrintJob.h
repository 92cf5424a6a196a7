// A print job: a range of pages of a document sent to a printer page by page
// as the pages finish decoding, with the printing window and its Cancel. The
// job has a receiver of its own on the document model; its reports come on
// decoding threads and reach the job as queued calls. Only one job runs in
// the program at a time; it deletes itself when it ends.
#pragma once

#include "core/GSmartPointer.h"
#include "document/NefoDocInterface.h"
#include "model/PrintPlacement.h"

#include <QDialog>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QString>

#include <memory>
#include <mutex>

class NefoDocument;
class NefoImage;
class PrintJob;
class QLabel;
class QPrinter;
class QPushButton;
class QTimer;

// The printing window: the job's status and Cancel; application-modal
// while it is shown.
class PrintingWindow : public QDialog {
  Q_OBJECT
public:
  explicit PrintingWindow(QWidget* parent);
  void set_status(const QString& text);
  QString status_text() const;

signals:
  void cancel_requested();

protected:
  void closeEvent(class QCloseEvent* event) override;
  void keyPressEvent(class QKeyEvent* event) override;

private:
  QLabel* status;
  QPushButton* cancel_button;
};

struct PrintOptions {
  int first = 1, last = 1; // pages, from 1
  bool reduce_to_fit = false;
  bool black_and_white = false; // the view's display mode
  double gamma = 2.2;
  bool highest_quality = false;
};

class PrintJob : public QObject {
  Q_OBJECT
public:
  // Starts printing pages of `model` on `printer`. Returns nullptr (after
  // reporting why) when the job cannot start, or while another job runs.
  static PrintJob* start(const GP<NefoDocument>& model, std::unique_ptr<QPrinter> printer,
                         const PrintOptions& options, QWidget* owner);
  // The running job, or nullptr.
  static PrintJob* running();
  ~PrintJob() override;

  PrintingWindow* window() const { return printing_window; }
  // As the printing window's Cancel: no band is printed after it; pages
  // already sent are finished normally.
  void cancel();
  int pages_printed() const { return printed; }

signals:
  // The job has ended (printed, cancelled or failed); it is deleted next.
  void finished(int pages_printed);

private:
  class Receiver : public NefoDocInterface {
  public:
    explicit Receiver(PrintJob* job) : job(job) {}
    // The page waited for: its index and its file's URL.
    void watch(int index, const GURL& url);
    void notify_page_decoded(int page) override;
    void notify_page_failed(int page) override;
    void notify_decode_progress(const GURL& url, float done) override;

  private:
    const QPointer<PrintJob> job;
    std::mutex lock;
    int index = -1;
    GURL url;
    void post(int page, int kind, double fraction);
  };

  PrintJob(const GP<NefoDocument>& model, std::unique_ptr<QPrinter> printer,
           const PrintOptions& options, QWidget* owner);
  void print_pages();
  void print_page(NefoImage& page);
  void report(int page, int kind, double fraction);
  void end(const QString& error = {});

  GP<NefoDocument> model;
  std::unique_ptr<QPrinter> printer;
  PrintOptions options;
  print::Device device;
  QPainter painter;
  std::unique_ptr<Receiver> receiver;
  QPointer<PrintingWindow> printing_window;
  QTimer* poll;
  int next = 0; // index of the page being printed, from 0
  int printed = 0;
  bool cancelled = false;
  bool printing = false; // inside print_pages
  bool ended = false;
};
