// A page decoder owner for tests that only look at the decoded image: no
// document, and every report ignored.
#pragma once

#include "document/NefoDecoder.h"

class QuietDecodeOwner : public NefoDecodeOwner {
public:
  GURL get_url() const override { return GURL("file:///docs/page.nefo"); }
  bool has_document() const override { return false; }
  void decoder_redisplay() override {}
  void decoder_chunk_description(const GString&) override {}
  void decoder_chunk_decoded(const GString&) override {}
  void decoder_include(const GURL&) override {}
  void decoder_error(const GString&) override {}
};
