// Copy and Paste as New Image: the page put on the clipboard as other
// programs take it, the clipboard image made into a packed bitmap and
// converted, the round trip, and the commands' enabling.
#include "AppFixture.h"
#include "QtTestSupport.h"

#include "CChildFrame.h"
#include "CDocTypeDlg.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "ClipboardCommands.h"
#include "driver/ConversionDriver.h"
#include "image/GBitmap.h"
#include "image/GRect.h"
#include "model/PackedBitmap.h"

#include <QClipboard>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>

namespace {

// Drives Copy (57634) and Paste (57637) through the main window's actions and checks the
// clipboard, the packed bitmap block and the documents that come of them. init starts a new
// application on cleared settings and an empty clipboard, and cleanup must end it before the next
// test, since the slots share one fixture. Pages come from open_image, which converts an input
// picture through the file dialog. The packed bitmap test bypasses the clipboard: it calls
// ClipboardCommands directly and reads header fields with get32, while the round trip compares two
// documents through page_bits.
QString input(const char* name) {
  return QFileInfo(QStringLiteral(ORVEX_CONFORMANCE_DIR "/../inputs/") + name).canonicalFilePath();
}

// Reads four bytes, lowest first: 28 00 00 00 in hex gives 40. The last byte is widened to
// uint32_t before the shift, since 128 or more shifted by 24 would not fit an int. The caller must
// keep `at` + 3 inside the block, as nothing checks it here.
uint32_t get32(const QByteArray& b, int at) {
  const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// The page's bilevel pixels, bottom row first.
std::vector<std::vector<uchar>> page_bits(CNefoeditDoc* doc) {
  std::vector<std::vector<uchar>> rows;
  // A missing page or bitmap gives an empty result, so a caller comparing two pages must also
  // check the number of rows: two empty results are equal.
  const GP<NefoImage> page = doc->page();
  if (!page) return rows;
  GP<GBitmap> bitmap = page->get_bitmap(GRect(0, 0, page->get_width(), page->get_height()), 1);
  if (!bitmap) return rows;
  // Copies exactly columns() elements of a row, so the rows outlive the bitmap and nothing beyond
  // the width enters a comparison.
  for (int y = 0; y < bitmap->rows(); ++y)
    rows.emplace_back((*bitmap)[y], (*bitmap)[y] + bitmap->columns());
  return rows;
}

} // namespace

// Qt Test runs the private slots, pairing a slot with the one of the same name ending in _data for
// its rows. As the class with Q_OBJECT stands in a .cpp, its .moc has to be included at the end.
class ClipboardTest : public QObject {
  Q_OBJECT
  AppFixture fx;

  QList<QMdiSubWindow*> windows() const { return fx.main_window()->mdi_area()->subWindowList(); }

  // Converts `file` through Open without dialog 157.
  void open_image(const QString& path, DocumentType type) {
    // The type must be set as well, since without dialog 157 nothing else chooses it for this
    // conversion.
    fx.app()->state().show_type_dialog = false;
    fx.app()->state().doc_type = type;
    // Registered before the trigger, because the file dialog comes up while the command runs.
    when_modal([path](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog);
      choose_file(dialog, path);
      // QFileDialog's own accept() is protected. The cast reaches the public one of QDialog, and
      // the virtual call still runs the file dialog's.
      static_cast<QDialog*>(dialog)->accept();
    });
    fx.main_window()->command(57601)->trigger();
    QVERIFY(fx.wait_ready());
  }

private slots:
  void initTestCase() { QVERIFY(fx.use_temporary_folders()); }
  void init() {
    AppFixture::clear_settings();
    // Emptied before the start, so that Paste begins disabled whatever an earlier test or program
    // left on the clipboard.
    QGuiApplication::clipboard()->clear();
    QVERIFY(fx.start(900, 700));
  }
  void cleanup() {
    // Converted and pasted documents count as modified, so without this the ending would ask about
    // saving them.
    fx.discard_changes();
    QVERIFY(fx.finish());
  }

  void commands_follow_the_clipboard_and_the_windows() {
    QAction* paste = fx.main_window()->command(57637);
    QAction* copy = fx.main_window()->command(57634);
    QVERIFY(!paste->isEnabled());
    QVERIFY(!copy->isEnabled());
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    // The command may follow the clipboard in a later turn of the event loop, so the state is
    // waited for instead of read at once.
    QVERIFY(QTest::qWaitFor([paste] { return paste->isEnabled(); }, 2000));
    QGuiApplication::clipboard()->setText("text only");
    QVERIFY(QTest::qWaitFor([paste] { return !paste->isEnabled(); }, 2000));
    open_image(input("formats/derived_jpeg__fruits-444.jpg"), DocumentType::Photo);
    QVERIFY(copy->isEnabled());
    // The converted page is unsaved; marking it unchanged lets the window close without a
    // question.
    fx.discard_changes();
    fx.frame()->close();
    QVERIFY(QTest::qWaitFor([copy] { return !copy->isEnabled(); }, 2000));
  }

  void clipboard_images_become_packed_bitmaps_data() {
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("colors");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QRgb>("first_pixel"); // top left, as the bitmap holds it
    QImage bilevel(9, 3, QImage::Format_Mono);
    bilevel.fill(0);
    bilevel.setColor(0, qRgb(0, 0, 0));
    bilevel.setColor(1, qRgb(255, 255, 255));
    // One white pixel beside the black corner makes both colours occur, while the top left pixel
    // stays black as the row expects.
    bilevel.setPixel(1, 0, 1);
    QImage grey(5, 4, QImage::Format_Grayscale8);
    grey.fill(qRgb(100, 100, 100));
    QImage colour(3, 2, QImage::Format_RGB32);
    colour.fill(qRgb(10, 20, 30));
    QImage transparent(3, 2, QImage::Format_ARGB32);
    transparent.fill(qRgba(0, 0, 0, 0)); // over white: white, so two colours
    QImage half(3, 2, QImage::Format_ARGB32);
    half.fill(qRgba(255, 0, 0, 128));
    // The offset is 14 bytes of file header, 40 of info header and 2 palette entries of 4 bytes:
    // 14 + 40 + 8 = 62.
    QTest::newRow("two colours: 1 bit, offset 62") << bilevel << 1 << 2 << 62 << qRgb(0, 0, 0);
    // A grey palette has 256 entries of 4 bytes, 1024 in all, so the pixels start at 1078.
    QTest::newRow("grey: 8 bits") << grey << 8 << 256 << 14 + 40 + 1024 << qRgb(100, 100, 100);
    // 24-bit pixels carry their colour themselves: no palette, and 14 + 40 = 54.
    QTest::newRow("colour: 24 bits") << colour << 24 << 0 << 54 << qRgb(10, 20, 30);
    QTest::newRow("transparent over white") << transparent << 1 << 2 << 62 << qRgb(255, 255, 255);
    // Alpha 128 over white leaves red at 128 + 127 = 255, and green and blue at 0 + 127 = 127.
    QTest::newRow("half alpha over white") << half << 24 << 0 << 54 << qRgb(255, 127, 127);
  }

  void clipboard_images_become_packed_bitmaps() {
    QFETCH(QImage, image);
    QFETCH(int, bits);
    QFETCH(int, colors);
    QFETCH(int, offset);
    QFETCH(QRgb, first_pixel);
    // About 300 and 100 dots per inch. The two differ so that exchanged axes would show.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(3937);
    const QByteArray packed = ClipboardCommands::packed_bitmap_of(image);
    // The block starts with the 40-byte info header: width at 4, height at 8, bits per pixel at
    // 14, the resolutions at 24 and 28, the palette size at 32.
    QCOMPARE(int(get32(packed, 0)), 40);
    QCOMPARE(int(get32(packed, 4)), image.width());
    QCOMPARE(int(get32(packed, 8)), image.height()); // bottom-up
    QCOMPARE(int(packed[14]), bits);
    QCOMPARE(int(get32(packed, 24)), 11811);
    QCOMPARE(int(get32(packed, 28)), 3937);
    QCOMPARE(int(get32(packed, 32)), colors);
    // The library's header arithmetic agrees with the block's size.
    const std::vector<unsigned char> bmp = dib_to_bmp_file(packed.constData(), int(packed.size()));
    QCOMPARE(int(bmp.size()), 14 + packed.size());
    // The two low bytes of the pixel offset are enough: for grey, 0x36 | 0x04 << 8 is 1078.
    QCOMPARE(int(bmp[10] | bmp[11] << 8), offset);
    // And the BMP shows the image.
    const QImage back =
        QImage::fromData(reinterpret_cast<const uchar*>(bmp.data()), int(bmp.size()), "BMP");
    QVERIFY(!back.isNull());
    QCOMPARE(back.size(), image.size());
    // The mask drops the alpha byte, so colour alone is compared.
    QCOMPARE(back.pixel(0, 0) & 0xffffff, first_pixel & 0xffffff);
  }

  void copy_puts_the_page_in_colour_with_its_resolution() {
    open_image(input("formats/derived_bmp__fruits-v5-24.bmp"), DocumentType::Photo);
    fx.main_window()->command(57634)->trigger();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data && data->hasImage());
    const QImage image = qvariant_cast<QImage>(data->imageData());
    QCOMPARE(image.format(), QImage::Format_RGB888);
    QCOMPARE(image.size(), QSize(512, 480));
    QCOMPARE(image.dotsPerMeterX(), packed_bitmap::pixels_per_metre(fx.doc()->page()->get_dpi()));
    // image/bmp is a whole BMP file that reads back as the same picture.
    const QByteArray bmp = data->data("image/bmp");
    QVERIFY(bmp.startsWith("BM"));
    QCOMPARE(int(get32(bmp, 2)), bmp.size());
    QCOMPARE(int(get32(bmp, 10)), 54);
    // QImage compares unequal when the formats differ, so the decoded BMP is first brought to the
    // format of the copied image.
    const QImage from_bmp = QImage::fromData(bmp, "BMP").convertToFormat(QImage::Format_RGB888);
    QCOMPARE(from_bmp, image);
    // The page's own pixels, top left and bottom right.
    GP<GPixmap> pixmap =
        fx.doc()->page()->get_pixmap(GRect(0, 0, 512, 480), 1, CNefoeditView::screen_gamma());
    QVERIFY(pixmap);
    // The pixmap counts rows from the bottom and the image from the top, so pixmap row 0 is
    // matched with y = 479, and row 479 with y = 0.
    const GPixel bottom_left = (*pixmap)[0][0];
    QCOMPARE(image.pixel(0, 479), qRgb(bottom_left.r, bottom_left.g, bottom_left.b));
    const GPixel top_right = (*pixmap)[479][511];
    QCOMPARE(image.pixel(511, 0), qRgb(top_right.r, top_right.g, top_right.b));
    image.save(QDir::temp().filePath("orvex-copied-page.png"));
  }

  void page_copied_and_pasted_black_and_white_lossless_keeps_its_pixels() {
    open_image(input("formats/derived_gif__ccitt1-bilevel.gif"), DocumentType::BlackAndWhite);
    // Kept now, because fx.doc() follows the active window and returns the pasted document later.
    CNefoeditDoc* original = fx.doc();
    // In this display mode Copy gives an indexed image, not the RGB888 one of the colour test.
    fx.view()->set_display_mode(CNefoeditView::BlackAndWhite);
    fx.main_window()->command(57634)->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.format(), QImage::Format_Indexed8);
    QCOMPARE(copied.color(0), qRgb(255, 255, 255)); // entry 0 white
    QCOMPARE(copied.size(), QSize(1728, 2376));

    AppState& state = fx.app()->state();
    // The pixel comparison at the end depends on this: lossy coding may change shapes.
    state.conversion.bw_flags = 1; // lossless
    state.doc_type = DocumentType::BlackAndWhite;
    state.show_type_dialog = false;
    QVERIFY(QTest::qWaitFor([this] { return fx.main_window()->command(57637)->isEnabled(); }));
    fx.main_window()->command(57637)->trigger();
    QCOMPARE(windows().size(), 2);
    QVERIFY(fx.wait_ready());
    CNefoeditDoc* pasted = fx.doc();
    QVERIFY(pasted != original);
    // A clipboard image brings no file name, so the document gets a numbered title.
    QCOMPARE(pasted->GetTitle(), QString("Orvex1"));
    QVERIFY(pasted->IsModified());
    const auto before = page_bits(original);
    const auto after = page_bits(pasted);
    // Rules out two empty results, which would pass the comparison that follows.
    QCOMPARE(int(after.size()), 2376);
    QVERIFY(before == after);
  }

  void cancel_in_the_type_dialog_pastes_nothing() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(image);
    // No setting is needed for the dialog to appear, since init cleared them. If it did not come
    // up, the handler would stay unrun and finish() in cleanup would fail, so an empty window list
    // alone cannot pass the test.
    when_modal([](QWidget* modal) {
      QVERIFY(qobject_cast<CDocTypeDlg*>(modal));
      modal->findChild<QPushButton*>("2")->click();
    });
    fx.main_window()->command(57637)->trigger();
    QVERIFY(windows().isEmpty());
  }
};

ORVEX_QTEST_MAIN(ClipboardTest)
#include "ClipboardTest.moc"
