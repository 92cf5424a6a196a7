// Drawing a page's hyperlinks over the painted page, as the view does on
// every repaint: 200 map areas of every style on a 2550 x 3300 page shown at
// 100 % (850 x 1100 window pixels). The goal is well under one frame (16 ms).
#include "LinkOverlay.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {
GString two_hundred_areas() {
  static const char* const borders[] = {"(none)",         "(xor)",          "(border #FF0000)",
                                        "(shadow_in 4)",  "(shadow_out 4)", "(shadow_ein 5)",
                                        "(shadow_eout 5)"};
  std::string text;
  for (int i = 0; i < 200; ++i) {
    // Ten areas across and twenty down. The last, i = 199, starts at 2265, 3100 and ends at 2485,
    // 3240, still inside the 2550 x 3300 page.
    const int x = 60 + (i % 10) * 245, y = 60 + (i / 10) * 160;
    const std::string link = "(maparea \"http://example.org/" + std::to_string(i) + "\" \"\" ";
    // Seven of every nine areas are rectangles. As 7 and 9 share no factor, the rectangles go
    // through all seven borders.
    switch (i % 9) {
    case 7:
      text += link + "(oval " + std::to_string(x) + " " + std::to_string(y) + " 220 140) " +
              (i % 2 ? "(xor)" : "(border #00FF00)") + ")\n";
      break;
    case 8:
      text += link + "(poly " + std::to_string(x) + " " + std::to_string(y) + " " +
              std::to_string(x + 220) + " " + std::to_string(y + 30) + " " +
              std::to_string(x + 100) + " " + std::to_string(y + 140) + ") (xor))\n";
      break;
    default:
      text += link + "(rect " + std::to_string(x) + " " + std::to_string(y) + " 220 140) " +
              borders[i % 7] + ")\n";
    }
  }
  return GString(text.c_str());
}
} // namespace

static void BM_DrawHyperlinks200At100(benchmark::State& state) {
  GList<GP<HLinkObject>> links = links_of_text(two_hundred_areas());
  // Areas lost in parsing would make the drawing look faster than it is, so a wrong count is
  // reported.
  if (links.size() != 200) state.SkipWithError("the annotation text did not give 200 areas");
  const int width = 850, height = 1100;
  std::vector<uint32_t> page(static_cast<size_t>(width) * height);
  // Opaque pixels of scattered colours, so drawing does not run over a uniform background.
  for (size_t i = 0; i < page.size(); ++i)
    page[i] = 0xff000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  std::vector<uint32_t> screen;
  for (auto _ : state) {
    // Drawing changes the pixels, so each pass starts from a fresh copy; its 3740000 bytes are
    // part of the measured time.
    screen = page;
    // Three page pixels fall on one window pixel, so a 220 x 140 area covers about 73 x 47.
    draw_links(links, screen.data(), width, height, {0, 0, width, height}, 2550, 3300);
    benchmark::DoNotOptimize(screen.data());
  }
}
BENCHMARK(BM_DrawHyperlinks200At100)->Unit(benchmark::kMillisecond);
