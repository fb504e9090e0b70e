// Cells to pixels: glyph bits in the PC palette, only where the cell diff says.
#include "frontends/textmode/text_renderer.h"

#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frontends/textmode/pc_palette.h"

namespace tarnwick::textmode {

namespace {
// Changed cells this close in a row share one rectangle: fewer, slightly larger uploads.
constexpr int JoinGap = 2;
// The most changed cells whose pixels are fetched ahead (some 256 KiB with the 8 x 16 font):
// more would push each other out of the cache.
constexpr std::size_t FetchAheadCells = 512;
}  // namespace

TextRenderer::TextRenderer(Cp437Glyphs glyphs)
    : glyphs_(std::move(glyphs)),
      pixels_(static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()),
              PcPalette[0]) {
  rects_.reserve(console::CellCount);
}

std::uint32_t* TextRenderer::cellPixels(std::size_t index) {
  const auto left = (index % console::ScreenColumns) * static_cast<std::size_t>(cellWidth());
  const auto top = (index / console::ScreenColumns) * static_cast<std::size_t>(cellHeight());
  return pixels_.data() + top * static_cast<std::size_t>(width()) + left;
}

void TextRenderer::drawCell(std::size_t index, const console::ShownCell& cell) {
  const std::uint32_t ink = pcColour(cell.foreground);
  const std::uint32_t paper = pcColour(cell.background);
  const int w = cellWidth(), h = cellHeight();
  const auto stride = static_cast<std::size_t>(width());
  std::uint32_t* out = cellPixels(index);
#if defined(__SSE2__)
  if (w == 8) {
    // Eight pixels a row: each lit bit picks ink, each dark one paper, four pixels at once.
    const __m128i low = _mm_setr_epi32(1, 2, 4, 8), high = _mm_setr_epi32(16, 32, 64, 128);
    const __m128i paperPixels = _mm_set1_epi32(static_cast<int>(paper));
    const __m128i change = _mm_set1_epi32(static_cast<int>(ink ^ paper));
    auto pick = [&](__m128i bits, __m128i which) {
      const __m128i lit = _mm_cmpeq_epi32(_mm_and_si128(bits, which), which);
      return _mm_xor_si128(paperPixels, _mm_and_si128(lit, change));
    };
    for (int y = 0; y < h; ++y, out += stride) {
      const __m128i bits = _mm_set1_epi32(static_cast<int>(glyphs_.row(cell.code, y) & 0xFF));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pick(bits, low));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), pick(bits, high));
    }
    return;
  }
#endif
  for (int y = 0; y < h; ++y, out += stride) {
    const std::uint64_t bits = glyphs_.row(cell.code, y);
    for (int x = 0; x < w; ++x) out[x] = ((bits >> x) & 1) ? ink : paper;
  }
}

std::span<const PixelRect> TextRenderer::update(const console::Screen& screen, bool blinkOn) {
  rects_.clear();
  int runRow = -1, runFirst = 0, runLast = 0;
  auto closeRun = [&] {
    if (runRow < 0) return;
    rects_.push_back(PixelRect{runFirst * cellWidth(), runRow * cellHeight(),
                               (runLast - runFirst + 1) * cellWidth(), cellHeight()});
    runRow = -1;
  };
  const std::span<const std::uint16_t> changed = diff_.update(screen, blinkOn);
  // The picture's lines of a few changed cells asked for before any is drawn: after a wait
  // they are seldom in the cache, and fetched one by one they cost more than the drawing.
  const auto stride = static_cast<std::size_t>(width());
  if (changed.size() <= FetchAheadCells) {
    for (const std::uint16_t index : changed) {
      const std::uint32_t* cell = cellPixels(index);
      for (int y = 0; y < cellHeight(); ++y, cell += stride)
        fetch_.forWriting(cell, static_cast<std::size_t>(cellWidth()));
    }
  }
  for (const std::uint16_t index : changed) {
    drawCell(index, diff_.drawn(index));
    const int row = index / console::ScreenColumns, column = index % console::ScreenColumns;
    if (row == runRow && column - runLast <= JoinGap + 1) {
      runLast = column;
      continue;
    }
    closeRun();
    runRow = row, runFirst = column, runLast = column;
  }
  closeRun();
  return rects_;
}

}  // namespace tarnwick::textmode
