// Dialog 135: the current page's description in a read-only multi-line
// edit (control 1000) and OK.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class NefoImage;

// The warnings of the page's decoding, as text (none without a page).
std::vector<std::string> page_warnings(const NefoImage* page);
class QPlainTextEdit;

class CPageInfoDlg : public QDialog {
  Q_OBJECT
public:
  // `text` is the prepared description (prepare_page_info_text): its
  // carriage-return line-feed pairs are shown as line breaks.
  explicit CPageInfoDlg(const std::string& text, QWidget* parent = nullptr);

  // Shows the dialog for `page`: its description and warnings (an empty
  // text when there is no page yet).
  static void show_for(const NefoImage* page, QWidget* parent);

  QPlainTextEdit* edit() const { return text_edit; }

  static constexpr int kEditId = 1000;

private:
  QPlainTextEdit* text_edit;
};
