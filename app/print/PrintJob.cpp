#include "PrintJob.h"

#include "CNefoeditApp.h"
#include "ScreenImage.h"
#include "core/GException.h"
#include "document/NefoDocument.h"
#include "document/NefoFile.h"
#include "document/NefoImage.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

QPointer<PrintJob> the_job;

// While a page waits for its data the job also looks again now and then, so
// a report that came just before it started waiting is never missed.
constexpr int kPollMs = 200;

enum ReportKind { Decoded, Failed, Progress };

QString progress_text(int page, double fraction) {
  if (fraction < 0) {
    // Negative: the bytes received so far.
    const long long bytes = static_cast<long long>(-fraction);
    return QString("Downloading page %1, %2 bytes recieved...").arg(page).arg(bytes);
  }
  const int percent = std::clamp(static_cast<int>(fraction * 100), 0, 100);
  return QString("Decoding page %1, %2% done...").arg(page).arg(percent);
}

} // namespace

PrintingWindow::PrintingWindow(QWidget* parent)
    : QDialog(parent), status(new QLabel(this)), cancel_button(new QPushButton("Cancel", this)) {
  setObjectName("printing_window");
  setWindowTitle("Printing");
  setWindowModality(Qt::ApplicationModal);
  status->setObjectName("status");
  status->setMinimumWidth(280);
  status->setAlignment(Qt::AlignCenter);
  cancel_button->setObjectName("cancel");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(status);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(cancel_button);
  row->addStretch();
  layout->addLayout(row);
  connect(cancel_button, &QPushButton::clicked, this, [this] {
    cancel_button->setEnabled(false);
    emit cancel_requested();
  });
}

void PrintingWindow::set_status(const QString& text) {
  status->setText(text);
}

QString PrintingWindow::status_text() const {
  return status->text();
}

void PrintingWindow::closeEvent(QCloseEvent* event) {
  // The window goes with its job; closing it cancels the job.
  event->ignore();
  emit cancel_requested();
}

void PrintingWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    emit cancel_requested();
    return;
  }
  QDialog::keyPressEvent(event);
}

void PrintJob::Receiver::watch(int page, const GURL& page_url) {
  std::lock_guard<std::mutex> guard(lock);
  index = page;
  url = page_url;
}

void PrintJob::Receiver::post(int page, int kind, double fraction) {
  QPointer<PrintJob> target = job;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [target, page, kind, fraction] {
        if (target) target->report(page, kind, fraction);
      },
      Qt::QueuedConnection);
}

void PrintJob::Receiver::notify_page_decoded(int page) {
  post(page, Decoded, 1);
}

void PrintJob::Receiver::notify_page_failed(int page) {
  post(page, Failed, 0);
}

void PrintJob::Receiver::notify_decode_progress(const GURL& page_url, float done) {
  int page;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (page_url != url) return;
    page = index;
  }
  post(page, Progress, done);
}

PrintJob* PrintJob::running() {
  return the_job;
}

PrintJob* PrintJob::start(const GP<NefoDocument>& model, std::unique_ptr<QPrinter> printer,
                          const PrintOptions& options, QWidget* owner) {
  if (the_job || !model || !printer) return nullptr;
  auto* job = new PrintJob(model, std::move(printer), options, owner);
  if (!job->device.usable()) {
    // Nothing was sent: no sheet comes out.
    delete job;
    show_error("The printer reports no printable area or no resolution; nothing was printed.");
    return nullptr;
  }
  the_job = job;
  job->printing_window->set_status("Printing in progress...");
  job->printing_window->show();
  try {
    job->model->attach(job->receiver.get());
  } catch (const GException& e) {
    job->end(QString::fromUtf8(e.get_message()));
    return nullptr;
  }
  QTimer::singleShot(0, job, &PrintJob::print_pages);
  return job;
}

PrintJob::PrintJob(const GP<NefoDocument>& document, std::unique_ptr<QPrinter> device_printer,
                   const PrintOptions& job_options, QWidget* owner)
    : model(document), printer(std::move(device_printer)), options(job_options),
      receiver(std::make_unique<Receiver>(this)), printing_window(new PrintingWindow(owner)),
      poll(new QTimer(this)), next(std::max(0, job_options.first - 1)) {
  printer->setDocName("Nefo Document");
  // The printable area in device dots, at the device's resolution.
  device = {printer->width(), printer->height(), printer->logicalDpiX(), printer->logicalDpiY()};
  connect(printing_window, &PrintingWindow::cancel_requested, this, &PrintJob::cancel);
  poll->setInterval(kPollMs);
  connect(poll, &QTimer::timeout, this, &PrintJob::print_pages);
}

PrintJob::~PrintJob() {
  if (model && receiver) model->detach(receiver.get());
  delete printing_window;
}

void PrintJob::cancel() {
  if (ended) return;
  cancelled = true;
  if (printing_window) printing_window->set_status("Cancelling...");
  // Waiting for a page: the job ends now; while printing, after the band.
  if (!printing) end();
}

void PrintJob::report(int page, int kind, double fraction) {
  if (ended || page != next) return;
  if (kind == Decoded)
    printing_window->set_status(QString("Page %1 decoding done, sending to printer").arg(page + 1));
  else if (kind == Failed)
    printing_window->set_status(QString("Page %1 decoding failed...").arg(page + 1));
  else
    printing_window->set_status(progress_text(page + 1, fraction));
  // A report that arrives while a page prints is dropped: the loop looks at
  // the next page itself.
  if (kind != Progress && !printing) print_pages();
}

void PrintJob::print_pages() {
  if (ended || printing) return;
  printing = true;
  QString error;
  try {
    for (;;) {
      if (cancelled || next >= options.last || next >= model->get_pages_num()) break;
      GP<NefoImage> page = model->get_page(next);
      GP<NefoFile> file = model->file_of(page);
      if (!file) break;
      receiver->watch(next, file->get_url());
      const NefoFile::Status status = file->get_status();
      if (status.decoded) {
        printing_window->set_status(QString("Sending page %1 to printer").arg(next + 1));
        print_page(*page);
        if (cancelled) break;
        ++next;
        continue;
      }
      if (status.failed && !status.decoding) {
        error = QString("Page %1 decoding failed...").arg(next + 1);
        break;
      }
      // Not there yet: its report or the poll brings the loop back.
      printing = false;
      if (!poll->isActive()) poll->start();
      return;
    }
  } catch (const GException& e) {
    error = QString::fromUtf8(e.get_message());
  }
  printing = false;
  end(error);
}

void PrintJob::print_page(NefoImage& page) {
  const long long w = page.get_width(), h = page.get_height();
  // A page without pixels gets no sheet.
  if (w <= 0 || h <= 0) return;
  const int dpi = print::print_resolution(w, h, page.get_dpi(), device, options.reduce_to_fit);
  const print::Placement place = print::place_page(w, h, dpi, device);

  // Cancel before a page is begun leaves no sheet for it.
  QCoreApplication::processEvents();
  if (cancelled) return;
  if (!painter.isActive()) {
    if (!painter.begin(printer.get())) G_THROW("The printer could not be started.");
  } else if (!printer->newPage()) {
    G_THROW("The printer refused a new page.");
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Print files carry the pixels as they are, not through lossy JPEG (which
  // blurs text edges and colour).
  painter.setRenderHint(QPainter::LosslessImageRendering, true);
  const bool halved = !options.black_and_white && !options.highest_quality;
  const long long rows = print::band_rows(w, halved);
  // Bands from the top; halved bands are taken from the page at half size,
  // each starting on a whole pixel of it.
  const int step = halved ? 2 : 1;
  const long long reduced_h = (h + step - 1) / step, reduced_w = (w + step - 1) / step;
  for (long long top = reduced_h; top > 0; top -= rows / step) {
    if (top != reduced_h) {
      QCoreApplication::processEvents(); // Cancel is clicked here
      if (cancelled) return;
    }
    const long long bottom = std::max(0LL, top - rows / step);
    const long long y0 = bottom * step, y1 = std::min(h, top * step);
    QImage band;
    if (!options.black_and_white) {
      const GRect rect(0, static_cast<int>(bottom), static_cast<int>(reduced_w),
                       static_cast<int>(top - bottom));
      if (GP<GPixmap> pixmap = page.get_pixmap(rect, step, options.gamma))
        band = image_from_pixmap(*pixmap).convertToFormat(QImage::Format_RGB888);
    }
    if (band.isNull()) {
      const GRect rect(0, static_cast<int>(y0), static_cast<int>(w), static_cast<int>(y1 - y0));
      if (GP<GBitmap> bitmap = page.get_bitmap(rect, 1, 4))
        band = image_from_bitmap(*bitmap).convertToFormat(QImage::Format_Grayscale8);
    }
    if (band.isNull()) continue; // nothing there: the paper stays blank
    const QRect target(static_cast<int>(place.column(0)), static_cast<int>(place.row(y1)),
                       static_cast<int>(place.column(w) - place.column(0)),
                       static_cast<int>(place.row(y0) - place.row(y1)));
    painter.drawImage(target, band);
  }
  ++printed;
}

void PrintJob::end(const QString& error) {
  if (ended) return;
  ended = true;
  poll->stop();
  // The receiver goes first, so no report comes during the rest.
  model->detach(receiver.get());
  // Pages sent are finished normally; a job that sent none leaves no sheet.
  if (painter.isActive()) painter.end();
  if (printing_window) {
    printing_window->hide();
    printing_window->deleteLater();
  }
  printing_window = nullptr;
  if (the_job == this) the_job = nullptr;
  emit finished(printed);
  deleteLater();
  if (!error.isEmpty()) show_error(error);
}
