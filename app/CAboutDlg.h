// The About box: the program's picture, its name and version, and OK.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
  Q_OBJECT
public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  static constexpr char kVersion[] = "2.0.2";
};
