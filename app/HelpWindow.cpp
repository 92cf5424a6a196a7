/*
 * Shows HTML pages in a text browser that fills a window of its own. show_page is the way in, as
 * the constructor is private: it reuses the owner's window if there is one. Closing deletes the
 * window, so the next call makes a new one.
 */
#include "HelpWindow.h"

#include <QDesktopServices>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window), text(new QTextBrowser(this)) {
  setObjectName("help_window");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Orvex Help");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text);
  text->setObjectName("help_text");
  // Links within the manual are followed here; others go to the system.
  text->setOpenLinks(true);
  text->setOpenExternalLinks(true);
  connect(text, &QTextBrowser::windowTitleChanged, this, [this](const QString& title) {
    // A page without a title leaves the window's current title in place.
    if (!title.isEmpty()) setWindowTitle(title);
  });
  resize(720, 640);
}

HelpWindow* HelpWindow::show_page(QWidget* owner, const QUrl& page) {
  // Without an owner nothing is searched, so each such call makes another window.
  auto* window =
      owner ? owner->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  if (!window) window = new HelpWindow(owner);
  window->text->setSource(page);
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}
