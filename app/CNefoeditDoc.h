// The document object: one opened Nefo file. For now it reads the file into
// its data pool and lists the file's chunk structure; pages come later.
#pragma once

#include "core/GSmartPointer.h"
#include "io/DataPool.h"

#include <QString>

class CNefoeditDoc {
public:
  CNefoeditDoc();
  ~CNefoeditDoc();
  CNefoeditDoc(const CNefoeditDoc&) = delete;
  CNefoeditDoc& operator=(const CNefoeditDoc&) = delete;

  // Opens an existing file. Failures are reported with show_error and give
  // false.
  bool OnOpenDocument(const QString& path);

  QString GetPathName() const { return path_name; }
  QString GetTitle() const { return title; }
  // The file's chunk structure, one chunk per line.
  QString chunk_tree() const { return tree_text; }
  GP<DataPool> data_pool() const { return pool; }

private:
  QString path_name;
  QString title;
  QString tree_text;
  GP<DataPool> pool;
};
