/*
 * Shows a page's description together with its decoding warnings in a modal, read-only text box.
 * show_for collects both, lets the model merge and prepare them, and passes the result to the
 * constructor, which turns the bytes into Unicode and fills the edit.
 */
#include "CPageInfoDlg.h"

#include "document/NefoImage.h"
#include "model/PageInfoText.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QVBoxLayout>

std::vector<std::string> page_warnings(const NefoImage* page) {
  std::vector<std::string> list;
  if (!page) return list;
  GList<GString> warnings = page->get_warnings();
  for (GPosition pos = warnings.firstpos(); pos; ++pos) list.emplace_back(warnings[pos].c_str());
  return list;
}

namespace {
// 8-bit text: UTF-8 when it is valid, Latin-1 otherwise.
QString from_8bit(const QByteArray& bytes) {
  // Stateless makes a sequence cut off at the end count as an error too, instead of being held
  // back for a next call. hasError is only meaningful after decode has run.
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8.decode(bytes);
  return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}
} // namespace

CPageInfoDlg::CPageInfoDlg(const std::string& text, QWidget* parent)
    : QDialog(parent), text_edit(new QPlainTextEdit(this)) {
  setObjectName("page_info_dialog");
  setWindowTitle("Page information");
  text_edit->setObjectName(QString("edit_%1").arg(kEditId));
  text_edit->setReadOnly(true);
  text_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The description's columns are aligned with blanks.
  text_edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  // Done on the bytes before decoding: neither value occurs inside a multi-byte UTF-8 sequence, so
  // no character can be split.
  bytes.replace("\r\n", "\n");
  text_edit->setPlainText(from_8bit(bytes));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_edit);
  layout->addWidget(buttons);
  resize(480, 360);
}

void CPageInfoDlg::show_for(const NefoImage* page, QWidget* parent) {
  const GString description = page ? page->get_description() : GString();
  // The explicit length keeps the text whole even if it holds a zero byte.
  const std::string raw(static_cast<const char*>(description), description.length());
  CPageInfoDlg dialog(prepare_page_info_text(with_page_warnings(raw, page_warnings(page))), parent);
  dialog.exec();
}
