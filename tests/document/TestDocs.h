// Small documents built in memory for the document tests.
#pragma once

#include "core/GCArray.h"
#include "io/FastMemByteStream.h"
#include "io/IFFByteStream.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace testdocs {

// The id is written as the chunk name and the data as its payload; data may hold zero bytes.
struct Chunk {
  std::string id;
  std::string data;
};

// "ZANT" + FORM:<form> holding the chunks.
inline std::string form(const char* form_id, const std::vector<Chunk>& chunks) {
  FastMemByteStream mem;
  {
    // The inner block ends the IFF stream before the bytes are taken from mem. Chunks are closed
    // innermost first, and the FORM last.
    IFFByteStream iff(mem);
    iff.put_chunk(form_id, true);
    for (const Chunk& c : chunks) {
      iff.put_chunk(c.id.c_str());
      iff.writall(c.data.data(), static_cast<int>(c.data.size()));
      iff.close_chunk();
    }
    iff.close_chunk();
    iff.close();
  }
  GP<GCArray> a = mem.get_data();
  return std::string(a->data(), static_cast<size_t>(a->size()));
}

// INFO payload: width, height, version 21, dpi, gamma 22.
inline std::string info(int w, int h, int dpi = 300) {
  std::string s;
  // Sizes go high byte first but dpi low byte first: 300 is 0x012C and is stored as 0x2C, 0x01.
  s += static_cast<char>(w >> 8);
  s += static_cast<char>(w & 255);
  s += static_cast<char>(h >> 8);
  s += static_cast<char>(h & 255);
  s += static_cast<char>(21);
  s += static_cast<char>(0);
  s += static_cast<char>(dpi & 255);
  s += static_cast<char>(dpi >> 8);
  s += static_cast<char>(22);
  return s;
}

inline std::string page(int w, int h, std::vector<Chunk> extra = {}) {
  // INFO is put in front of the caller's chunks, as the decoder needs it before image data. Tests
  // for other orders or a missing INFO call form directly.
  std::vector<Chunk> chunks{{"INFO", info(w, h)}};
  for (auto& c : extra) chunks.push_back(std::move(c));
  return form("FORM:NEFO", chunks);
}

inline GP<GCArray> array(const std::string& s) {
  return new GCArray(s.data(), static_cast<int>(s.size()));
}

inline std::string str(const GP<GCArray>& a) {
  return std::string(a->data(), static_cast<size_t>(a->size()));
}

} // namespace testdocs
