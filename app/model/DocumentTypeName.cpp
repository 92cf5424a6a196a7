/*
 * Maps each document type to a fixed label, and other values to "".
 */
#include "DocumentTypeName.h"

const char* document_type_name(DocumentType type) {
  switch (type) {
  case DocumentType::Color:
    return "Color Document";
  case DocumentType::BlackAndWhite:
    return "Black && White";
  case DocumentType::Photo:
    return "Photo";
  }
  return "";
}
