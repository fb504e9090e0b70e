// The 4:3 layout and the scaling of changed parts of the picture.
#include "frontends/textmode/picture_scaler.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick::textmode {

namespace {

// a and b (0xAARRGGBB) mixed, `weight`/256 of b.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, int weight) {
  if (a == b) return a;
  const auto w = static_cast<std::uint32_t>(weight), v = 256 - w;
  const std::uint32_t redBlue = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  const std::uint32_t green = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
  return 0xFF000000u | redBlue | green;
}

// At scale 2, pixels `s`.. of picture rows `first` and `second` mixed as mix() does, each
// made two output pixels at `to`, four picture pixels at a time while four are left;
// returns where the output goes on, `s` moved past what was drawn.
std::uint32_t* doubledRow(const std::uint32_t* first, const std::uint32_t* second, int weight,
                          int& s, int end, std::uint32_t* to) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i ofSecond = _mm_set1_epi16(static_cast<short>(weight));
  const __m128i ofFirst = _mm_set1_epi16(static_cast<short>(256 - weight));
  for (; s + 4 <= end; s += 4, to += 8) {
    __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + s));
    if (weight != 0) {
      const __m128i a = pixels, b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + s));
      // Each channel a * (256 - w) + b * w fits 16 bits, as in mix().
      auto half = [&](__m128i x, __m128i y) {
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(x, ofFirst), _mm_mullo_epi16(y, ofSecond)), 8);
      };
      const __m128i mixed = _mm_or_si128(
          _mm_packus_epi16(half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                           half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero))),
          opaque);
      const __m128i same = _mm_cmpeq_epi32(a, b);  // mix() gives such a pixel back as it is
      pixels = _mm_or_si128(_mm_and_si128(same, a), _mm_andnot_si128(same, mixed));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi32(pixels, pixels));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4), _mm_unpackhi_epi32(pixels, pixels));
  }
#else
  (void)first, (void)second, (void)weight, (void)s, (void)end;
#endif
  return to;
}

// The most output pixels scale fetches ahead (256 KiB): more would push each other out.
constexpr int FetchAheadPixels = 64 * 1024;

}  // namespace

PictureLayout fitPicture(int outputWidth, int outputHeight, int pictureWidth) {
  outputWidth = std::max(outputWidth, 1), outputHeight = std::max(outputHeight, 1);
  const int boxWidth = pictureWidth, boxHeight = pictureWidth * 3 / 4;
  PictureLayout layout;
  layout.scale = std::min(outputWidth / boxWidth, outputHeight / boxHeight);
  int width = boxWidth * layout.scale, height = boxHeight * layout.scale;
  if (layout.scale == 0) {  // smaller than one box: shrunk, keeping 4:3
    width = std::min(outputWidth, outputHeight * 4 / 3);
    height = std::min(outputHeight, width * 3 / 4);
    width = std::max(width, 1), height = std::max(height, 1);
  }
  layout.box = PixelRect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
  return layout;
}

PictureLayout largestPicture(int outputWidth, int outputHeight, int pictureWidth) {
  outputWidth = std::max(outputWidth, 1), outputHeight = std::max(outputHeight, 1);
  // h <= 3w / 4 makes the least width at or above 4h / 3, (4h + 2) / 3, at most w.
  const int height = std::max(1, std::min(outputHeight, outputWidth * 3 / 4));
  const int width = std::min(outputWidth, (4 * height + 2) / 3);
  PictureLayout layout;
  layout.scale = width / pictureWidth;
  layout.box = PixelRect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
  return layout;
}

PictureScaler::PictureScaler(int pictureWidth, int pictureHeight, PictureFit fit)
    : pictureWidth_(pictureWidth), pictureHeight_(pictureHeight), fit_(fit) {
  resize(pictureWidth, pictureWidth * 3 / 4);
}

void PictureScaler::resize(int outputWidth, int outputHeight) {
  outputWidth_ = std::max(outputWidth, 1), outputHeight_ = std::max(outputHeight, 1);
  layout_ = fit_ == PictureFit::Largest ? largestPicture(outputWidth_, outputHeight_, pictureWidth_)
                                        : fitPicture(outputWidth_, outputHeight_, pictureWidth_);
  const PixelRect& box = layout_.box;
  // The rows as linear filtering reads a picture first made `k` times taller by repeating
  // rows: an output row inside one repeated block is crisp, one across a boundary mixes.
  const int k = std::max(layout_.scale, 1);
  const double prescaled = static_cast<double>(pictureHeight_) * k;
  rows_.assign(static_cast<std::size_t>(box.height), RowSource{0, 0, 0});
  firstRowOf_.assign(static_cast<std::size_t>(pictureHeight_), -1);
  lastRowOf_.assign(static_cast<std::size_t>(pictureHeight_), -1);
  auto reads = [](std::vector<int>& first, std::vector<int>& last, int source, int out) {
    auto s = static_cast<std::size_t>(source);
    if (first[s] < 0) first[s] = out;
    last[s] = out;
  };
  for (int y = 0; y < box.height; ++y) {
    if (fit_ == PictureFit::Largest) {  // the picture row under the output row's centre
      const int row = static_cast<int>((2 * static_cast<long long>(y) + 1) * pictureHeight_ /
                                       (2 * static_cast<long long>(box.height)));
      rows_[static_cast<std::size_t>(y)] = RowSource{row, row, 0};
      reads(firstRowOf_, lastRowOf_, row, box.y + y);
      continue;
    }
    const double at = std::clamp((y + 0.5) * prescaled / box.height - 0.5, 0.0, prescaled - 1);
    const int top = static_cast<int>(std::floor(at));
    const int bottom = std::min(top + 1, static_cast<int>(prescaled) - 1);
    RowSource row{top / k, bottom / k, static_cast<int>(std::lround((at - top) * 256))};
    if (row.first == row.second || row.weight == 0) row = RowSource{row.first, row.first, 0};
    if (row.weight >= 256) row = RowSource{row.second, row.second, 0};
    rows_[static_cast<std::size_t>(y)] = row;
    reads(firstRowOf_, lastRowOf_, row.first, box.y + y);
    if (row.weight > 0) reads(firstRowOf_, lastRowOf_, row.second, box.y + y);
  }
  columns_.assign(static_cast<std::size_t>(box.width), 0);
  firstColumnOf_.assign(static_cast<std::size_t>(pictureWidth_), -1);
  lastColumnOf_.assign(static_cast<std::size_t>(pictureWidth_), -1);
  for (int x = 0; x < box.width; ++x) {
    const int source = static_cast<int>((2 * static_cast<long long>(x) + 1) * pictureWidth_ /
                                        (2 * static_cast<long long>(box.width)));
    columns_[static_cast<std::size_t>(x)] = source;
    reads(firstColumnOf_, lastColumnOf_, source, box.x + x);
  }
}

PixelRect PictureScaler::scale(std::span<const std::uint32_t> picture, const PixelRect& rect,
                               std::span<std::uint32_t> output) const {
  // The output rows and columns that read any picture row or column of `rect`.
  auto span = [](const std::vector<int>& first, const std::vector<int>& last, int from, int count,
                 int& begin, int& end) {
    begin = -1, end = -1;
    const int to = std::min(from + count, static_cast<int>(first.size()));
    for (int s = std::max(from, 0); s < to; ++s) {
      const auto i = static_cast<std::size_t>(s);
      if (first[i] < 0) continue;
      if (begin < 0 || first[i] < begin) begin = first[i];
      end = std::max(end, last[i] + 1);
    }
  };
  int top, bottom, left, right;
  span(firstRowOf_, lastRowOf_, rect.y, rect.height, top, bottom);
  span(firstColumnOf_, lastColumnOf_, rect.x, rect.width, left, right);
  if (top < 0 || left < 0) return PixelRect{};
  const auto pitch = static_cast<std::size_t>(pictureWidth_);
  const PixelRect& box = layout_.box;
  const auto outputPitch = static_cast<std::size_t>(outputWidth_);
  const bool wholeColumns = layout_.scale >= 1 && box.width == pictureWidth_ * layout_.scale;
  // The output's lines of a part that fits the cache asked for all at once: after a wait
  // they are seldom in it, and waiting for them one by one as they are written costs more
  // than the scaling.
  const bool fetchAhead = (bottom - top) * (right - left) <= FetchAheadPixels;
  for (int y = top; fetchAhead && y < bottom; ++y) {
    fetch_.forWriting(output.data() + static_cast<std::size_t>(y) * outputPitch + left,
                      static_cast<std::size_t>(right - left));
  }
  for (int y = top; y < bottom; ++y) {
    const RowSource& source = rows_[static_cast<std::size_t>(y - box.y)];
    const std::uint32_t* first = picture.data() + static_cast<std::size_t>(source.first) * pitch;
    const std::uint32_t* second = picture.data() + static_cast<std::size_t>(source.second) * pitch;
    std::uint32_t* out = output.data() + static_cast<std::size_t>(y) * outputPitch;
    const int* column = columns_.data();
    if (y > top) {
      // A row that reads what the row above read is a copy of it: the scale repeats rows.
      const RowSource& above = rows_[static_cast<std::size_t>(y - 1 - box.y)];
      if (above.first == source.first && above.second == source.second &&
          above.weight == source.weight) {
        std::copy(out - outputPitch + left, out - outputPitch + right, out + left);
        continue;
      }
    }
    if (wholeColumns) {
      // A whole scale: each picture column makes `scale` output columns in a row, so each
      // of its pixels is worked out once.
      const int k = layout_.scale;
      std::uint32_t* to = out + left;
      int s = (left - box.x) / k;
      const int end = (right - box.x) / k;
      if (k == 2) to = doubledRow(first, second, source.weight, s, end, to);
      for (; s < end; ++s) {
        const std::uint32_t pixel =
            source.weight == 0 ? first[s] : mix(first[s], second[s], source.weight);
        if (k == 2) {
          to[0] = pixel;
          to[1] = pixel;
          to += 2;
        } else {
          to = std::fill_n(to, k, pixel);
        }
      }
    } else if (source.weight == 0) {
      for (int x = left; x < right; ++x) out[x] = first[column[x - box.x]];
    } else {
      for (int x = left; x < right; ++x)
        out[x] = mix(first[column[x - box.x]], second[column[x - box.x]], source.weight);
    }
  }
  return PixelRect{left, top, right - left, bottom - top};
}

}  // namespace tarnwick::textmode
