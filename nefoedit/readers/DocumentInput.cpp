#include "readers/DocumentInput.h"

#include "core/GException.h"

GP<PixelImage> read_nefo_document(ByteStream&) {
  // Needs the page decoder and its renderer; until they exist the format is
  // recognised and refused with a message that says so.
  G_THROW("Reading Nefo documents as input is not supported yet");
}
