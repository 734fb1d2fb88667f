// The universe map: one grid of 512 slots (32 by 16) per universe of a PreflightReport, each
// fixture's span in its type's colour with its fixture ID, shared channels in red, spans that
// leave the universe hatched. Drawn into a plain RGBA raster so the window and plexaro-tool
// show the very same picture; no toolkit is involved.
// Everything here is pure; a Raster is a plain value that one thread owns at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "patch/preflight.h"

namespace plexaro::patch {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// Rows of pixels top to bottom, four bytes (R, G, B, A) per pixel.
struct Raster {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  Raster() = default;
  Raster(int w, int h, Rgba fill);
  Rgba pixel(int x, int y) const;
  void set(int x, int y, Rgba colour);
  // Clipped to the raster.
  void fill_rect(int x, int y, int w, int h, Rgba colour);
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

inline constexpr int kMapColumns = 32;
inline constexpr int kMapRows = 16;
static_assert(kMapColumns * kMapRows == addresslist::kUniverseChannels);

// Where everything goes. Large rigs get a compact grid without fixture IDs, so that a map of
// hundreds of universes stays a picture of sensible size.
struct MapLayout {
  int slot_w = 32;
  int slot_h = 18;
  int margin = 12;
  int row_label_w = 30;  // channel numbers at the left of each grid row
  int heading_h = 20;    // "U1  used/512" above each grid
  int gap = 14;          // between two universe blocks
  bool labels = true;    // fixture IDs inside the slots
  int width = 0;
  int height = 0;
  std::vector<std::int64_t> universes;  // one block each, top to bottom
  std::vector<int> block_top;           // y of each block's heading

  std::optional<std::size_t> block_of(std::int64_t universe) const;
  // The slot of channel 1..512 of a universe on the map; nullopt outside.
  std::optional<Rect> slot_rect(std::int64_t universe, std::int64_t channel) const;
  Rect block_rect(std::size_t block) const;
};

// slot_w 0 keeps the default width of the report's grid; any other is held to the legible
// range (kMinSlotW, or kMinCompactSlotW for the compact grid, up to the default).
MapLayout layout_map(const PreflightReport& report, int slot_w = 0);
inline constexpr int kMinSlotW = 14;  // two digits of a fixture ID still fit
inline constexpr int kMinCompactSlotW = 6;
// The slot width at which the report's map is at most `width` pixels wide, the narrowest
// legible one where even that is too wide (the map then scrolls), never above the default.
int slot_width_for(const PreflightReport& report, int width);

// Fixed palette, cycled by type order.
Rgba type_colour(std::size_t type_index);
inline constexpr Rgba kSharedColour{220, 30, 30, 255};
inline constexpr Rgba kHighlightColour{255, 200, 0, 255};
// Fixtures that only the console holds: there, but not part of this patch.
inline constexpr Rgba kConsoleColour{178, 178, 184, 255};
// The type's colour, or kConsoleColour for a console-only fixture.
Rgba span_colour(const FixtureSpan& span);

// Indexes into report.spans drawn with a highlight frame.
using Highlight = std::set<std::size_t>;

Raster render_map(const PreflightReport& report, const MapLayout& layout,
                  const Highlight& highlight = {});
// Redraws one universe block in place, e.g. after the highlight changed.
void draw_universe_block(Raster& raster, const PreflightReport& report, const MapLayout& layout,
                         std::size_t block, const Highlight& highlight);

// The universes a set of highlighted fixtures touches, as blocks of the layout.
std::set<std::size_t> blocks_of(const PreflightReport& report, const MapLayout& layout,
                                const Highlight& highlight);

// The tiny built-in font: digits, '-', '.', '/', ':', the letters A-Z (lower case drawn as
// upper case), and the Japanese characters of the map's labels (使用 空き 最大連続 重複 機材なし),
// which stand on the same baseline and reach higher. text is UTF-8; it is drawn as far as the
// font reaches. y is the top of the small glyphs. Returns the width drawn.
int draw_text(Raster& raster, int x, int y, const std::string& text, Rgba colour, int scale = 1);
int text_width(const std::string& text, int scale = 1);
inline constexpr int kGlyphW = 5;
inline constexpr int kGlyphH = 7;

// PNG bytes of the raster (libpng). Throws std::runtime_error on failure.
std::vector<std::uint8_t> encode_png(const Raster& raster);
// Writes encode_png's bytes to path. Throws std::runtime_error naming the path on failure.
void write_png(const Raster& raster, const std::string& path);

}  // namespace plexaro::patch
