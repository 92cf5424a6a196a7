#include "core/ZeroedMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

// Blocks start zero whatever their size and whatever the memory held
// before, and a size no system can give is refused, not handed out short.
TEST(ZeroedMemory, BlocksStartZeroAndImpossibleSizesThrow) {
  for (std::size_t bytes :
       {std::size_t(1), std::size_t(4095), std::size_t(1) << 20, (std::size_t(3) << 20) + 17}) {
    for (int round = 0; round < 2; ++round) {
      auto* block = static_cast<unsigned char*>(zeroed_allocate(bytes));
      bool zero = true;
      for (std::size_t i = 0; i < bytes; ++i) zero &= block[i] == 0;
      EXPECT_TRUE(zero) << bytes << " bytes, round " << round;
      std::memset(block, 0xA5, bytes); // dirty it for the next round
      zeroed_free(block, bytes);
    }
  }
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // (Sanitizer runtimes report such a request as an error of their own.)
  EXPECT_THROW(zeroed_allocate(std::size_t(1) << 62), std::bad_alloc);
#endif
  zeroed_free(nullptr, 123); // does nothing
}
