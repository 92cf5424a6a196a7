// `orvex FILE --grab OUT.png [--page N] [--zoom CODE] [--mode M]
// [--size WxH]`: opens the file without the splash, waits until the page
// has decoded, saves a picture of the main window and ends the program.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class CNefoeditApp;

struct GrabOptions {
  bool active = false;
  QString output;
  int page = 1;
  int zoom = 0; // 0: the view's own
  int mode = -1;
  QSize size;
};

// Takes the grab options out of `arguments`; an error text for bad ones.
QString take_grab_options(QStringList& arguments, GrabOptions& options);
// After the application opened the file: arranges the grab. Returns false
// when there is no document window.
bool start_grab(CNefoeditApp& app, const GrabOptions& options);
