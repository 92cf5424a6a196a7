// The manual in a window of the program's own, for systems where no browser
// can be started: a text browser over the HTML files next to the program.
#pragma once

#include <QWidget>

class QTextBrowser;
class QUrl;

class HelpWindow : public QWidget {
  Q_OBJECT
public:
  // Shows `page` in the one help window of `owner` (made on first use) and
  // brings it to the front.
  static HelpWindow* show_page(QWidget* owner, const QUrl& page);

  QTextBrowser* browser() const { return text; }

private:
  explicit HelpWindow(QWidget* owner);
  QTextBrowser* text;
};
