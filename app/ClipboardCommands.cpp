/*
 * Moves whole images between the clipboard and the program as packed bitmaps: a header, a colour
 * table and bottom-up pixel rows. Copying renders the active view's page to such a block, then
 * offers it both as a QImage and as a BMP file; pasting takes a QImage, packs it in the smallest
 * of three depths that holds its colours, and passes it to the converter. The cached
 * clipboard_has_image flag, the active window and the converter's busy state decide which of the
 * two actions is enabled, and this is worked out again when one of them changes or a menu opens.
 */
#include "ClipboardCommands.h"

#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "EditCommands.h"
#include "ImageConversion.h"
#include "core/GException.h"
#include "model/AppState.h"
#include "model/CommandIds.h"
#include "model/PageCopy.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>

#include <cstring>

namespace {

// Little-endian, whatever the machine's own order. The top byte is cast first because it would
// otherwise be shifted as a signed int, where 0x80 and above do not fit.
uint32_t get32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The 14-byte file header that makes a packed bitmap a BMP file.
QByteArray bmp_file(const std::vector<uint8_t>& packed) {
  // The colour count sits at byte 32 of the packed header. Each entry takes 4 bytes, so 256
  // colours put the pixels at 14 + kHeaderSize + 1024.
  const uint32_t colors = get32(packed.data() + 32);
  const uint32_t offset = 14 + packed_bitmap::kHeaderSize + 4 * colors;
  const uint32_t size = static_cast<uint32_t>(14 + packed.size());
  QByteArray file(14, '\0');
  file[0] = 'B';
  file[1] = 'M';
  for (int i = 0; i < 4; ++i) {
    // Both numbers are stored low byte first; bytes 6 to 9 keep the zeros they were created with.
    file[2 + i] = static_cast<char>(size >> (8 * i));
    file[10 + i] = static_cast<char>(offset >> (8 * i));
  }
  file.append(reinterpret_cast<const char*>(packed.data()), static_cast<qsizetype>(packed.size()));
  return file;
}

} // namespace

ClipboardCommands::ClipboardCommands(CMainFrame* main_window, ImageConversion* converter,
                                     AppState& app_state)
    : QObject(main_window), main(main_window), mdi(main_window->mdi_area()), conversion(converter),
      state(app_state) {
  QAction* copy = main->command(cmd::EditCopy);
  QAction* paste = main->command(cmd::PasteAsNewImage);
  connect(copy, &QAction::triggered, this, &ClipboardCommands::copy_page);
  connect(paste, &QAction::triggered, this, &ClipboardCommands::paste_as_new_image);
  // Copy also in the document windows' Edit menu, after its own items: the
  // Undo List and the Redo List keep their places (third and fourth).
  if (auto* edit = main->findChild<EditCommands*>()) {
    QMenu* menu = edit->edit_menu();
    menu->addSeparator();
    menu->addAction(copy);
  }
  // Asking the clipboard for its formats can block on X11: the answer is
  // kept and refreshed when the clipboard changes.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
          &ClipboardCommands::clipboard_changed);
  connect(mdi, &QMdiArea::subWindowActivated, this, &ClipboardCommands::update_states);
  connect(main, &CMainFrame::menu_about_to_show, this, &ClipboardCommands::update_states);
  connect(conversion, &ImageConversion::busy_changed, this, &ClipboardCommands::update_states);
  // dataChanged reports later changes only, so the present contents are looked up once here.
  clipboard_changed();
}

void ClipboardCommands::clipboard_changed() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  clipboard_has_image = data && data->hasImage();
  update_states();
}

void ClipboardCommands::update_states() {
  // Signals of the work area may still come while the windows and the
  // converter are taken down.
  if (!main || !mdi || !conversion) return;
  main->command(cmd::PasteAsNewImage)->setEnabled(clipboard_has_image && !conversion->busy());
  main->command(cmd::EditCopy)->setEnabled(active_view() != nullptr);
}

// Null with no active window, or when that window is not a CChildFrame holding a CNefoeditView;
// callers take null as nothing to copy.
CNefoeditView* ClipboardCommands::active_view() const {
  auto* frame = mdi ? qobject_cast<CChildFrame*>(mdi->activeSubWindow()) : nullptr;
  return frame ? qobject_cast<CNefoeditView*>(frame->widget()) : nullptr;
}

void ClipboardCommands::copy_page() {
  if (state.slide_show_active) return;
  CNefoeditView* view = active_view();
  if (!view) return;
  std::vector<uint8_t> packed;
  try {
    const GP<NefoImage> page = view->document()->page();
    if (!page || !view->layout_state().laid_out) G_THROW("Could not open the clipboard");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Puts the cursor back however the block is left. On an exception it is destroyed during
    // unwinding, so the wait cursor is gone before the message box in the handler opens.
    struct Restore {
      ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    packed = page_copy::copy_page(*page, view->display_mode(), CNefoeditView::screen_gamma());
  } catch (const GException& e) {
    // The clipboard keeps what it held: it is touched only once the image
    // is complete.
    QMessageBox box(QMessageBox::Critical, "Error", QString::fromUtf8(e.get_message()),
                    QMessageBox::Ok, view);
    box.setObjectName("copy_error");
    box.exec();
    return;
  }
  // The clipboard takes ownership in setMimeData, so this is not deleted here.
  auto* data = new QMimeData;
  data->setImageData(image_of(packed));
  data->setData("image/bmp", bmp_file(packed));
  QGuiApplication::clipboard()->setMimeData(data);
}

void ClipboardCommands::paste_as_new_image() {
  if (state.slide_show_active || conversion->busy()) return;
  // Our own copy: the clipboard may change while dialog 157 is open.
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) return;
  QByteArray packed;
  try {
    packed = packed_bitmap_of(image);
  } catch (const GException& e) {
    QMessageBox box(QMessageBox::Critical, "Nefo Error", QString::fromUtf8(e.get_message()),
                    QMessageBox::Ok, main);
    box.exec();
    return;
  }
  conversion->convert_bitmap(packed);
}

QByteArray ClipboardCommands::packed_bitmap_of(const QImage& given) {
  // Alpha laid over white.
  QImage image(given.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.drawImage(0, 0, given);
  }
  const int w = image.width(), h = image.height();
  bool bilevel = true, grey = true;
  // One coloured pixel settles the matter: it clears both flags, and grey ends the outer loop as
  // well. Black and white therefore implies grey, which is why bilevel is tested first below.
  for (int y = 0; y < h && grey; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      // The alpha byte is masked off, or black would read as 0xff000000 and never equal 0.
      const QRgb p = line[x] & 0xffffff;
      if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) {
        grey = bilevel = false;
        break;
      }
      if (p != 0 && p != 0xffffff) bilevel = false;
    }
  }
  packed_bitmap::Layout layout;
  layout.width = w;
  layout.height = h;
  layout.bits = bilevel ? 1 : grey ? 8 : 24;
  layout.colors = bilevel ? 2 : grey ? 256 : 0;
  // Taken from the given image, because the white copy was created without its resolution.
  layout.x_ppm = given.dotsPerMeterX();
  layout.y_ppm = given.dotsPerMeterY();
  std::vector<uint8_t> block = packed_bitmap::make(layout, 0);
  if (bilevel) {
    // The pixel loop sets a bit for black only, so index 0 has to be white.
    packed_bitmap::set_color(block, 0, 255, 255, 255);
    packed_bitmap::set_color(block, 1, 0, 0, 0);
  } else if (grey) {
    for (int i = 0; i < 256; ++i) packed_bitmap::set_color(block, i, i, i, i);
  }
  for (int r = 0; r < h; ++r) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(h - 1 - r));
    uint8_t* out = packed_bitmap::row(block, layout, r);
    for (int x = 0; x < w; ++x) {
      const QRgb p = line[x];
      if (bilevel) {
        // The leftmost pixel is the highest bit: x = 10 goes to byte 1 with mask 0x20.
        if ((p & 0xffffff) == 0) out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      } else if (grey) {
        out[x] = static_cast<uint8_t>(qRed(p));
      } else {
        out[3 * x] = static_cast<uint8_t>(qBlue(p));
        out[3 * x + 1] = static_cast<uint8_t>(qGreen(p));
        out[3 * x + 2] = static_cast<uint8_t>(qRed(p));
      }
    }
  }
  return QByteArray(reinterpret_cast<const char*>(block.data()),
                    static_cast<qsizetype>(block.size()));
}

QImage ClipboardCommands::image_of(const std::vector<uint8_t>& packed) {
  if (packed.size() < static_cast<size_t>(packed_bitmap::kHeaderSize)) return {};
  const uint8_t* h = packed.data();
  packed_bitmap::Layout layout;
  layout.width = static_cast<int>(get32(h + 4));
  layout.height = static_cast<int>(get32(h + 8));
  layout.bits = h[14] | (h[15] << 8);
  layout.colors = static_cast<int>(get32(h + 32));
  // Checked before any pixel is addressed: a block shorter than its header promises gives a null
  // image, and a width or height above the int range turns negative in the cast and is refused
  // too.
  if (layout.width <= 0 || layout.height <= 0 || (layout.bits != 8 && layout.bits != 24) ||
      layout.colors < 0 || layout.colors > 256 ||
      static_cast<int64_t>(packed.size()) < layout.size())
    return {};
  QImage image(layout.width, layout.height,
               layout.bits == 24 ? QImage::Format_RGB888 : QImage::Format_Indexed8);
  if (layout.bits == 8) {
    // Padded with black to 256 entries below, so that every possible pixel byte has a colour even
    // when the block declares fewer.
    QList<QRgb> table;
    for (int i = 0; i < layout.colors; ++i) {
      const uint8_t* e = h + packed_bitmap::kHeaderSize + 4 * i;
      table << qRgb(e[2], e[1], e[0]);
    }
    while (table.size() < 256) table << qRgb(0, 0, 0);
    image.setColorTable(table);
  }
  const int64_t row_bytes = packed_bitmap::row_bytes(layout.bits, layout.width);
  for (int y = 0; y < layout.height; ++y) {
    // Undoes the bottom-up order: with a height of 3, y = 0 reads stored row 2. Rows are copied
    // one at a time because the two formats may pad them differently.
    const uint8_t* in = h + layout.pixel_offset() + row_bytes * (layout.height - 1 - y);
    uint8_t* out = image.scanLine(y);
    if (layout.bits == 8) {
      std::memcpy(out, in, static_cast<size_t>(layout.width));
    } else {
      for (int x = 0; x < layout.width; ++x) {
        // Stored as blue, green, red; RGB888 wants red first.
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
      }
    }
  }
  image.setDotsPerMeterX(static_cast<int>(get32(h + 24)));
  image.setDotsPerMeterY(static_cast<int>(get32(h + 28)));
  return image;
}
