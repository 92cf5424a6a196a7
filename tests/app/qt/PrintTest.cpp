// Printing in the running application: the print dialog, pages of a bundle
// printed to a PDF file and turned back into pictures, compared with the
// command-line tool's render at the printer's resolution; Reduce to Fit on
// small paper; Cancel in the printing window.
#include "AppFixture.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "QtTestSupport.h"
#include "model/CommandIds.h"
#include "model/DisplayPreferences.h"
#include "model/PrintPlacement.h"
#include "print/PrintCommand.h"
#include "print/PrintJob.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kPrinterDpi = 150;

// A PDF printer of `page` paper with no margins, at kPrinterDpi.
std::unique_ptr<QPrinter> pdf_printer(const QString& path,
                                      QPageSize::PageSizeId page = QPageSize::Letter) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(path);
  printer->setResolution(kPrinterDpi);
  printer->setPageSize(QPageSize(page));
  printer->setFullPage(true);
  return printer;
}

// The PDF's pages as pictures at the printer's resolution.
QList<QImage> pdf_pages(const QString& pdf) {
  const QString prefix = pdf + "-page";
  QProcess tool;
  tool.start("pdftoppm", {"-r", QString::number(kPrinterDpi), "-aa", "no", "-aaVector", "no",
                          "-png", pdf, prefix});
  if (!tool.waitForFinished(60000) || tool.exitCode() != 0) return {};
  QList<QImage> pages;
  for (int i = 1;; ++i) {
    QImage page(QString("%1-%2.png").arg(prefix).arg(i));
    if (page.isNull()) page = QImage(QString("%1-%2.png").arg(prefix).arg(i, 2, 10, QChar('0')));
    if (page.isNull()) break;
    pages << page.convertToFormat(QImage::Format_RGB32);
  }
  return pages;
}

// How far `printed` (with a margin of one pixel) is from `expected`, pixel
// by pixel: each pixel is
// matched with the closest of the printed pixels at most one pixel away (the
// PDF rasteriser may place an image edge a pixel off while scaling it), and
// its distance is the largest difference of a channel.
struct Difference {
  double mean = 0;
  int max = 0;
  double over_12 = 0; // fraction of pixels further than 12 levels
};
Difference compare(const QImage& printed, const QImage& expected) {
  Difference d;
  long long sum = 0, over = 0;
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x) {
      const QRgb want = expected.pixel(x, y);
      int best = 256;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const QPoint at(x + 1 + dx, y + 1 + dy);
          if (!printed.rect().contains(at)) continue;
          const QRgb got = printed.pixel(at);
          int far = 0;
          for (int shift : {0, 8, 16})
            far = std::max(far, std::abs(int((got >> shift) & 0xff) - int((want >> shift) & 0xff)));
          best = std::min(best, far);
        }
      sum += best;
      over += best > 12;
      d.max = std::max(d.max, best);
    }
  const double n = double(expected.width()) * expected.height();
  d.mean = sum / n;
  d.over_12 = over / n;
  return d;
}

// The rectangle of pixels that are not white.
QRect inked(const QImage& image) {
  QRect r;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xffffff) != 0xffffff) r |= QRect(x, y, 1, 1);
  return r;
}

} // namespace

class PrintTest : public QObject {
  Q_OBJECT
  AppFixture fx;
  QString bundle;

  bool wait_job_end(int timeout_ms = 30000) {
    for (int waited = 0; PrintJob::running() && waited < timeout_ms; waited += 10) QTest::qWait(10);
    return !PrintJob::running();
  }

private slots:
  void initTestCase() {
    QVERIFY(fx.use_temporary_folders());
    if (!QFile::exists(conformance("compound.nefo"))) QSKIP("conformance folder absent");
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) QSKIP("pdftoppm is missing");
    // A bundle of three pages: black and white, compound, colour.
    bundle = fx.file("three.nefo");
    QProcess tool;
    tool.start(NEFO_TOOL_PATH, {"bundle", conformance("bilevel.nefo"), conformance("compound.nefo"),
                                conformance("bg_only.nefo"), "-o", bundle});
    QVERIFY(tool.waitForFinished(60000) && tool.exitCode() == 0);
  }
  void init() {
    QVERIFY(fx.start(900, 700));
    DisplayPreferences::program_wide() = DisplayPreferences();
  }
  void cleanup() {
    wait_job_end();
    fx.discard_changes();
    QVERIFY(fx.finish());
  }

  void print_dialog_is_preset_to_the_current_page() {
    QVERIFY(fx.open(bundle));
    QVERIFY(fx.go(cmd::NextPage, 2));
    QAction* print = fx.command(cmd::FilePrint);
    QVERIFY(print->isEnabled());
    int from = 0, to = 0, min = 0, max = 0;
    bool has_reduce = false;
    when_modal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QPrintDialog*>(modal);
      QVERIFY(dialog);
      from = dialog->fromPage();
      to = dialog->toPage();
      min = dialog->minPage();
      max = dialog->maxPage();
      has_reduce = dialog->findChild<QCheckBox*>("reduce_to_fit") != nullptr;
      dialog->grab().save("/tmp/orvex-print-dialog.png");
      dialog->reject();
    });
    print->trigger();
    QVERIFY(all_modals_handled());
    QCOMPARE(from, 2);
    QCOMPARE(to, 2);
    QCOMPARE(min, 1);
    QCOMPARE(max, 3);
    QVERIFY(has_reduce);
    QVERIFY(!PrintJob::running()); // Cancel prints nothing
  }

  // Pages 2 and 3 printed to a PDF file: the pictures in the file are the
  // tool's renders at the resolution sent (half the page's, not "highest
  // quality"), bit for bit; turned back into pictures at the printer's
  // resolution, each page sits centred where the placement puts it and
  // nowhere else, and page 2 (300 dpi, so one to one at the printer's 150)
  // matches the render within the rasteriser's colour conversion.
  void pages_2_to_3_to_a_pdf_file_look_as_rendered() {
    if (QStandardPaths::findExecutable("pdfimages").isEmpty()) QSKIP("pdfimages is missing");
    QVERIFY(fx.open(bundle));
    const QString pdf = fx.file("pages.pdf");
    QVERIFY(start_print_job(fx.view(), pdf_printer(pdf), 2, 3, false, fx.main_window()));
    PrintJob* job = PrintJob::running();
    QVERIFY(job && job->window());
    QVERIFY(job->window()->isVisible());
    QCOMPARE(job->window()->windowModality(), Qt::ApplicationModal);
    job->window()->grab().save("/tmp/orvex-printing.png");
    QVERIFY(wait_job_end());
    const QList<QImage> sheets = pdf_pages(pdf);
    QCOMPARE(sheets.size(), 2);
    QProcess images;
    images.start("pdfimages", {"-png", pdf, fx.file("sent")});
    QVERIFY(images.waitForFinished(60000) && images.exitCode() == 0);

    const double gamma = DisplayPreferences::program_wide().effective_printer_gamma();
    // The pages' sizes and resolutions (as `nefo info` gives them).
    const struct { int w, h, dpi; } pages[] = {{400, 288, 300}, {300, 200, 200}};
    for (int i = 0; i < 2; ++i) {
      const int number = i + 2, w = pages[i].w, h = pages[i].h;
      const QImage expected = nefo_render({bundle, "--page", QString::number(number), "--subsample",
                                           "2", "--gamma", QString::number(gamma)},
                                          fx.file(QString("page%1.ppm").arg(number)));
      QVERIFY(!expected.isNull());
      const QImage sent = QImage(fx.file(QString("sent-%1.png").arg(i, 3, 10, QChar('0'))))
                              .convertToFormat(QImage::Format_RGB32);
      QCOMPARE(sent.size(), expected.size());
      QVERIFY2(sent == expected, qPrintable(QString("page %1 differs").arg(number)));

      const QImage& sheet = sheets[i];
      QCOMPARE(sheet.size(), QSize(1275, 1650)); // Letter at 150 dpi
      const print::Device letter{1275, 1650, kPrinterDpi, kPrinterDpi};
      const print::Placement place = print::place_page(w, h, pages[i].dpi, letter);
      const QRect where(int(place.column(0)), int(place.row(h)),
                        int(place.column(w) - place.column(0)), int(place.row(0) - place.row(h)));
      // Within a pixel of its place (the rasteriser may spread an edge).
      const QRect ink = inked(sheet);
      QVERIFY2(where.adjusted(-1, -1, 1, 1).contains(ink),
               qPrintable(QString("page %1: ink %2,%3 %4x%5, place %6,%7 %8x%9")
                              .arg(number)
                              .arg(ink.x())
                              .arg(ink.y())
                              .arg(ink.width())
                              .arg(ink.height())
                              .arg(where.x())
                              .arg(where.y())
                              .arg(where.width())
                              .arg(where.height())));
      QVERIFY(inked(sheet).width() >= where.width() - 1);
      // For a human check: the printed page beside the render.
      sheet.copy(where).save(QString("/tmp/orvex-printed-page%1.png").arg(number));
      if (where.size() != expected.size()) continue;
      const Difference d = compare(sheet.copy(where.adjusted(-1, -1, 1, 1)), expected);
      QVERIFY2(d.mean < 5 && d.over_12 < 0.1,
               qPrintable(QString("page %1: mean %2, max %3, over 12: %4")
                              .arg(number)
                              .arg(d.mean)
                              .arg(d.max)
                              .arg(d.over_12)));
    }
  }

  // On paper smaller than the page, Reduce to Fit prints it whole, at the
  // resolution the arithmetic gives, centred.
  void reduce_to_fit_prints_the_whole_page_on_small_paper() {
    QVERIFY(fx.open(bundle));
    // 1.5 x 1 inch paper; page 1 is 400 x 300 at 300 dpi (1.33 x 1 inch).
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QString pdf = fx.file("reduced.pdf");
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    printer->setResolution(kPrinterDpi);
    printer->setPageSize(QPageSize(QSizeF(1.5, 1.0), QPageSize::Inch));
    printer->setFullPage(true);
    fx.view()->set_display_mode(CNefoeditView::BlackAndWhite);
    QVERIFY(start_print_job(fx.view(), std::move(printer), 1, 1, true, fx.main_window()));
    QVERIFY(wait_job_end());
    QVERIFY(reduce_to_fit_of(fx.view())); // kept for the next print
    const QList<QImage> pages = pdf_pages(pdf);
    QCOMPARE(pages.size(), 1);
    const print::Device paper{225, 150, kPrinterDpi, kPrinterDpi};
    const int dpi = print::print_resolution(400, 300, 300, paper, true);
    QCOMPARE(dpi, 310); // 1 inch is exactly 300 rows: not strictly inside
    const QRect ink = inked(pages[0]);
    QVERIFY(!ink.isEmpty());
    const print::Placement place = print::place_page(400, 300, dpi, paper);
    const QRect where(int(place.column(0)), int(place.row(300)),
                      int(place.column(400) - place.column(0)), int(place.row(0) - place.row(300)));
    QVERIFY2(where.contains(ink), qPrintable(QString("ink %1,%2 %3x%4")
                                                 .arg(ink.x())
                                                 .arg(ink.y())
                                                 .arg(ink.width())
                                                 .arg(ink.height())));
  }

  void cancel_in_the_printing_window() {
    QVERIFY(fx.open(bundle));
    // Before the first page: nothing printed, no file.
    const QString none = fx.file("none.pdf");
    QVERIFY(start_print_job(fx.view(), pdf_printer(none), 1, 3, false, fx.main_window()));
    PrintJob::running()->window()->findChild<QPushButton*>("cancel")->click();
    QVERIFY(wait_job_end());
    QVERIFY(!QFile::exists(none) || QFileInfo(none).size() == 0);
    // During the second page: the first is finished, the file is complete.
    const QString some = fx.file("some.pdf");
    QVERIFY(start_print_job(fx.view(), pdf_printer(some), 1, 3, false, fx.main_window()));
    PrintJob* job = PrintJob::running();
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
      if (PrintJob::running() && job->window() &&
          job->window()->status_text() == "Sending page 2 to printer")
        job->window()->findChild<QPushButton*>("cancel")->click();
    });
    watch.start(0);
    int printed = -1;
    connect(job, &PrintJob::finished, [&](int pages) { printed = pages; });
    QVERIFY(wait_job_end());
    QVERIFY(printed == 1 || printed == 2); // the page being sent is finished
    QCOMPARE(pdf_pages(some).size(), printed);
    // The program goes on: another job starts.
    QVERIFY(start_print_job(fx.view(), pdf_printer(fx.file("again.pdf")), 1, 1, false,
                            fx.main_window()));
    QVERIFY(wait_job_end());
    QCOMPARE(pdf_pages(fx.file("again.pdf")).size(), 1);
  }
};

ORVEX_QTEST_MAIN(PrintTest)
#include "PrintTest.moc"
