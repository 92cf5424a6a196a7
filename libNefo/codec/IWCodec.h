// The slice decoder of one wavelet image component.
#pragma once

#include "codec/IWSliceState.h"
#include "codec/ZPCodec.h"

class IWCodec : public IWSliceState {
public:
  explicit IWCodec(IWMap& map);

  // Decodes the next slice (one band at one bit-plane) into the map. Returns
  // 0 when the component has nothing more to decode.
  int code_slice(ZPCodec& zp);
};
