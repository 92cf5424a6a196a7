// Orvex: viewer and editor of Nefo documents.
#include "CAboutDlg.h"
#include "CNefoeditApp.h"
#include "GrabCommand.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  GrabOptions grab;
  const QString problem = take_grab_options(arguments, grab);
  if (!problem.isEmpty()) {
    std::fprintf(stderr, "orvex: %s\n", qPrintable(problem));
    return 2;
  }
  if (grab.active) {
    // Nobody answers a message box in a grab run: a file that cannot be
    // read ends it at once.
    const QFileInfo source(arguments.value(0));
    if (arguments.isEmpty() || !source.isFile() || !source.isReadable()) {
      std::fprintf(stderr, "orvex: --grab needs a readable document file\n");
      return 2;
    }
    setenv(CNefoeditApp::kNoSplashVariable, "1", 1);
  }
  QApplication qapp(argc, argv);
  QApplication::setOrganizationName("ZANT Labs");
  QApplication::setApplicationName("Orvex");
  QApplication::setApplicationVersion(CAboutDlg::kVersion);
  CNefoeditApp app;
  if (!app.InitInstance(arguments)) return 1;
  if (grab.active && !start_grab(app, grab)) return 1;
  return QApplication::exec();
}
