// Orvex: viewer and editor of Nefo documents.
#include "CAboutDlg.h"
#include "CNefoeditApp.h"
#include "GrabCommand.h"
#include "model/CommandLine.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  GrabOptions grab;
  const QString problem = take_grab_options(arguments, grab);
  if (!problem.isEmpty()) {
    std::fprintf(stderr, "orvex: %s\n", qPrintable(problem));
    return 2;
  }
  std::vector<std::string> rest;
  for (const QString& a : arguments) rest.push_back(a.toLocal8Bit().toStdString());
  const CommandLine line = read_command_line(rest);
  switch (line.action) {
  case CommandLine::Action::Help:
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  case CommandLine::Action::Version:
    std::printf("orvex %s\n", CAboutDlg::kVersion);
    return 0;
  case CommandLine::Action::Refuse:
    std::fprintf(stderr, "orvex: %s\n%s", line.problem.c_str(), usage_text().c_str());
    return 2;
  case CommandLine::Action::Run:
    break;
  }
  arguments.clear();
  for (const std::string& file : line.files) arguments << QString::fromLocal8Bit(file.c_str());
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
  // The desktop groups the windows under the installed entry and its icon.
  QGuiApplication::setDesktopFileName("orvex");
  CNefoeditApp app;
  if (!app.InitInstance(arguments)) return 1;
  if (grab.active && !start_grab(app, grab)) return 1;
  return QApplication::exec();
}
