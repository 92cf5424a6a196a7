/*
 * Lays out a small dialog in its constructor: one row with the program's picture, a version label
 * and a default OK button that ends the dialog as accepted.
 */
#include "CAboutDlg.h"

#include "ToolbarIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("about_dialog");
  setWindowTitle("About Orvex");
  auto* picture = new QLabel(this);
  picture->setPixmap(program_picture(48));
  auto* name = new QLabel(QString("Orvex Version %1").arg(kVersion), this);
  name->setObjectName("about_name");
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("about_ok");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* row = new QHBoxLayout;
  row->addWidget(picture);
  row->addSpacing(12);
  // The stretch of 1 gives spare width to the label, which keeps OK at the right edge.
  row->addWidget(name, 1);
  row->addSpacing(12);
  row->addWidget(ok, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  setLayout(layout);
}
