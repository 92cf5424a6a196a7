// Dialog 135: the current page's description in a read-only multi-line
// edit (control 1000) and OK.
#pragma once

#include <QDialog>

#include <string>

class NefoImage;
class QPlainTextEdit;

class CPageInfoDlg : public QDialog {
  Q_OBJECT
public:
  // `text` is the prepared description (prepare_page_info_text): its
  // carriage-return line-feed pairs are shown as line breaks.
  explicit CPageInfoDlg(const std::string& text, QWidget* parent = nullptr);

  // Shows the dialog for `page` (an empty text when there is no page yet).
  static void show_for(const NefoImage* page, QWidget* parent);

  QPlainTextEdit* edit() const { return text_edit; }

  static constexpr int kEditId = 1000;

private:
  QPlainTextEdit* text_edit;
};
