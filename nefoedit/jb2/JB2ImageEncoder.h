// Codes an existing JB2Image (for instance a decoded or edited page mask)
// as a record stream: every placement in order, each shape defined where it
// is first needed.
#pragma once

#include "codec/JB2Image.h"

class ByteStream;

class JB2ImageEncoder {
public:
  // Shapes placed more than once or refined by others enter the library,
  // later placements become copies, and a shape whose parent is a library
  // shape is coded as its refinement when that is cheaper than coding it
  // from scratch. Non-shape data (parent -2) placed once inside the page
  // keeps its absolute placement. Shapes neither placed nor needed as a
  // reference are dropped. The decoded image renders exactly like `image`;
  // shape indices may differ. "(JB2ImageEncoder) Unsized image" when the
  // image has no size; shapes' parents must come before them
  // ("(JB2ImageEncoder) Shape refines a later shape").
  static void encode(const JB2Image& image, ByteStream& out, bool lossless_refinement = true);
};
