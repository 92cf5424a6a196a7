// Orvex: viewer and editor of Nefo documents.
#include "CAboutDlg.h"
#include "CNefoeditApp.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QApplication::setOrganizationName("ZANT Labs");
  QApplication::setApplicationName("Orvex");
  QApplication::setApplicationVersion(CAboutDlg::kVersion);
  CNefoeditApp app;
  if (!app.InitInstance(QApplication::arguments().mid(1))) return 1;
  return QApplication::exec();
}
