#include "CNefoeditDoc.h"

#include "CNefoeditApp.h"
#include "core/DocumentFile.h"
#include "core/OpenDispatch.h"
#include "io/StdioByteStream.h"

#include <QFile>
#include <QFileInfo>

CNefoeditDoc::CNefoeditDoc() = default;
CNefoeditDoc::~CNefoeditDoc() = default;

bool CNefoeditDoc::OnOpenDocument(const QString& path) {
  const QByteArray local = QFile::encodeName(path);
  try {
    // The file must open before anything else is looked at.
    StdioByteStream file(local.constData(), "rb");
    path_name = path;
    title = QFileInfo(path).fileName();
    if (!is_nefo_file_name(local.toStdString())) G_THROW("Open non Nefo files using Orvex menu");
    GP<DataPool> data = read_into_pool(file);
    tree_text = QString::fromUtf8(list_document_chunks(data).c_str());
    pool = data;
    return true;
  } catch (const GException& e) {
    show_error(QString::fromUtf8(e.get_message()));
  }
  return false;
}
