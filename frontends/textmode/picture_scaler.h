// The text screen's picture shown at 4:3, as the PC's monitor showed its 640 x 400 text
// mode, in one of two ways (PictureFit): the window's, a whole multiple of the picture's
// pixels by nearest neighbour, then the rows stretched to the 4:3 box with a blend only in
// the one output row where two meet; or the page's, the largest 4:3 box that fits, each
// picture pixel a block of whole output pixels (nearest neighbour), no blend anywhere.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "frontends/textmode/fetch_ahead.h"
#include "frontends/textmode/text_renderer.h"

namespace tarnwick::textmode {

// Where the picture goes in an output of some size: the box of 4:3 (width `scale` times
// the picture's), centred, black bars around it. Scale 0 when the output is smaller than
// one picture width, and the box is then shrunk to fit, keeping 4:3.
struct PictureLayout {
  int scale = 0;
  PixelRect box;
  bool operator==(const PictureLayout&) const = default;
};

// The layout of a picture `pictureWidth` wide in `outputWidth` x `outputHeight`.
PictureLayout fitPicture(int outputWidth, int outputHeight, int pictureWidth);

// The largest 4:3 box in `outputWidth` x `outputHeight` (at least 1 x 1), centred, whatever
// its scale: its height h whole, its width the least whole number at or above 4h/3, so that
// laying a box out in itself gives it back. `scale` is the whole multiple of
// `pictureWidth` it reaches (0 below one).
PictureLayout largestPicture(int outputWidth, int outputHeight, int pictureWidth);

// WholeMultiple: fitPicture's box, its rows blended where two meet (the window). Largest:
// largestPicture's box, every output pixel a copy of the picture pixel under its centre, so
// a picture row or column takes the whole number of output rows or columns just below or
// just above the ratio of the sizes, the larger ones spread evenly (the page).
enum class PictureFit { WholeMultiple, Largest };

class PictureScaler {
 public:
  PictureScaler(int pictureWidth, int pictureHeight, PictureFit fit = PictureFit::WholeMultiple);

  // Lays the picture out in an output of this size (at least 1 x 1).
  void resize(int outputWidth, int outputHeight);
  const PictureLayout& layout() const { return layout_; }
  int outputWidth() const { return outputWidth_; }
  int outputHeight() const { return outputHeight_; }

  // Draws the part `rect` of `picture` (pictureWidth x pictureHeight, row after row) into
  // `output` (outputWidth x outputHeight, row after row): every output pixel whose colour
  // depends on a pixel of `rect`. Returns the output rectangle drawn. Pixels outside the
  // box are left alone (the caller clears them once after resize).
  PixelRect scale(std::span<const std::uint32_t> picture, const PixelRect& rect,
                  std::span<std::uint32_t> output) const;

 private:
  // An output row of the box: picture rows `first` and `second` mixed, `weight`/256 of
  // the second; a crisp row has weight 0.
  struct RowSource {
    int first, second, weight;
  };

  int pictureWidth_, pictureHeight_;
  PictureFit fit_;
  int outputWidth_ = 0, outputHeight_ = 0;
  PictureLayout layout_;
  std::vector<RowSource> rows_;     // per row of the box
  std::vector<int> columns_;        // per column of the box: the picture's column
  std::vector<int> firstRowOf_;     // per picture row: the first box row that reads it, or -1
  std::vector<int> lastRowOf_;      // ... and the last
  std::vector<int> firstColumnOf_;  // per picture column, likewise
  std::vector<int> lastColumnOf_;
  FetchAhead fetch_;
};

}  // namespace tarnwick::textmode
