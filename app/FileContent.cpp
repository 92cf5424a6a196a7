/*
 * Lets detect_format sort the opened file into document, image or anything else, and turns a
 * GException from opening or reading into Unknown.
 */
#include "FileContent.h"

#include "io/StdioByteStream.h"
#include "readers/FormatDetection.h"

#include <QFile>

failure_text::Content file_content(const QString& path) {
  using failure_text::Content;
  try {
    // encodeName gives the path in the 8-bit form the system's file calls expect.
    StdioByteStream file(QFile::encodeName(path).constData(), "rb");
    switch (detect_format(file)) {
    case FORMAT_NEFO:
      return Content::NefoDocument;
    case FORMAT_PNM:
    case FORMAT_BMP:
    case FORMAT_JPEG:
    case FORMAT_TIFF:
    case FORMAT_GIF:
      return Content::Image;
    default:
      // Empty files, text, and formats the converter does not read.
      return Content::Other;
    }
  } catch (const GException&) {
    return Content::Unknown;
  }
}
