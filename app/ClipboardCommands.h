// The clipboard commands: Copy (57634) puts the active view's whole page at
// full resolution, in its display mode, on the clipboard as an image other
// programs can paste (an image and an "image/bmp" file); Paste as New Image
// (57637) converts the clipboard's image into a new document. Paste is
// enabled while the clipboard holds an image and no conversion runs, Copy
// while a document window is active; neither acts during a slide show.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <vector>

class CMainFrame;
class CNefoeditView;
class ImageConversion;
struct AppState;
class QMdiArea;

class ClipboardCommands : public QObject {
  Q_OBJECT
public:
  ClipboardCommands(CMainFrame* main, ImageConversion* conversion, AppState& state);

  void copy_page();
  void paste_as_new_image();
  void update_states();

  // The packed bitmap of an image: 1 bit for black and white, 8 bits with a
  // grey table for grey, else 24 bits; alpha is laid over white.
  static QByteArray packed_bitmap_of(const QImage& image);
  // The image a packed bitmap of 1, 8 or 24 bits shows (null when it is none).
  static QImage image_of(const std::vector<uint8_t>& packed);

private:
  QPointer<CMainFrame> main;
  QPointer<QMdiArea> mdi;
  QPointer<ImageConversion> conversion;
  AppState& state;
  bool clipboard_has_image = false;

  CNefoeditView* active_view() const;
  void clipboard_changed();
};
