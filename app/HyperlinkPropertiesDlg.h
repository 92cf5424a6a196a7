// The hyperlink properties dialog: link target, description, how the
// hyperlink is shown (style, border colour with a preview, bevel width).
#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

struct HyperlinkValues {
  QString url;
  QString comment;
  QString target;
  int style = 1;
  QColor colour;
  int width = 3;
};

class HyperlinkPropertiesDlg : public QDialog {
  Q_OBJECT
public:
  // `rectangle`: the bevelled styles are offered.
  HyperlinkPropertiesDlg(const HyperlinkValues& values, bool rectangle, QWidget* parent);

  // The choices after OK.
  HyperlinkValues values() const;

  void accept() override;

private:
  HyperlinkValues opened;
  QColor colour;
  QLineEdit* url;
  QLineEdit* comment;
  QComboBox* target_list;
  QLineEdit* target;
  QComboBox* display;
  QLabel* colour_label;
  QPushButton* choose_colour;
  QWidget* preview;
  QLabel* width_label;
  QSpinBox* width;

  void target_chosen(int item);
  void display_chosen(int item);
  void pick_colour();
};
