// The user-interface thread never waits for the decoding threads: commands
// act at once while pages are still decoding, reports of pages that are no
// longer shown are dropped, and the event loop keeps running throughout.
// ORVEX_LATENCY_BUNDLE names another bundle to page through (bench/ runs it
// with a large one and reads the longest pause printed at the end).
#include "AppFixture.h"
#include "CChildFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "QtTestSupport.h"
#include "model/CommandIds.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <algorithm>

namespace {
// Records the longest time between two turns of the event loop.
class Heartbeat : public QObject {
public:
  Heartbeat() {
    timer.setInterval(1);
    connect(&timer, &QTimer::timeout, this,
            [this] { longest = std::max(longest, clock.restart()); });
    clock.start();
    timer.start();
  }
  qint64 longest_ms() const { return longest; }

private:
  QTimer timer;
  QElapsedTimer clock;
  qint64 longest = 0;
};
} // namespace

class ResponsivenessTest : public QObject {
  Q_OBJECT
  AppFixture fx;

  static QString bundle() {
    const QByteArray chosen = qgetenv("ORVEX_LATENCY_BUNDLE");
    return chosen.isEmpty() ? conformance("bench/bundle50.nefo") : QString::fromLocal8Bit(chosen);
  }

private slots:
  void initTestCase() { QVERIFY(fx.use_temporary_folders()); }

  void init() { QVERIFY(fx.start(1000, 800)); }

  void cleanup() { QVERIFY(fx.finish()); }

  void paging_while_pages_decode() {
    if (!QFile::exists(bundle())) QSKIP("conformance folder absent");
    Heartbeat heartbeat;
    // Not waiting for the first page: the paging below runs while it decodes.
    QVERIFY(fx.app()->open_document(bundle()));
    fx.frame()->showMaximized();
    // The page count arrives with the bundle's directory, on a decoding
    // thread; the event loop runs meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(fx.doc()->page_count() > 1, 10000);
    const int count = fx.doc()->page_count();

    // Every command takes effect at once, whether or not its page has
    // decoded; the status bar follows.
    for (int page = 2; page <= count; ++page) {
      fx.command(cmd::NextPage)->trigger();
      QCOMPARE(fx.doc()->current_page(), page);
      QCOMPARE(fx.page_pane(), QString("Page %1 of %2").arg(page).arg(count));
      QCoreApplication::processEvents();
    }
    QVERIFY(!fx.command(cmd::NextPage)->isEnabled());
    fx.command(cmd::FirstPage)->trigger();
    QCOMPARE(fx.doc()->current_page(), 1);

    // Only the page shown is taken: reports of the pages passed through were
    // dropped, and the first page is painted.
    QTRY_VERIFY_WITH_TIMEOUT(fx.doc()->page_ready(), 30000);
    QCOMPARE(fx.doc()->current_page(), 1);
    QTRY_VERIFY(fx.view()->layout_state().laid_out);
    const QImage shown = fx.view()->grab().toImage();
    QVERIFY(!shown.isNull());
    qInfo("longest pause of the event loop: %lld ms over %d pages", heartbeat.longest_ms(), count);
  }
};

ORVEX_QTEST_MAIN(ResponsivenessTest)
#include "ResponsivenessTest.moc"
