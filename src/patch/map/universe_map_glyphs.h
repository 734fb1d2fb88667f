// The Japanese glyphs of the universe map's labels, generated once from a CJK font by
// tools/map-glyphs/make_map_glyphs.py so that the map needs no font library. Pure data.
#pragma once

#include <array>
#include <cstddef>

namespace plexaro::patch::glyphs {

inline constexpr int kCjkCellH = 13;     // rows of a glyph cell
inline constexpr int kCjkBaseline = 11;  // rows above the baseline
inline constexpr int kCjkMaxAdvance = 12;

struct CjkGlyph {
  char32_t code_point;
  int advance;  // columns used of each row
  // Coverage 0..15 per pixel as hexadecimal digits, kCjkCellH rows.
  std::array<const char*, kCjkCellH> rows;
};

extern const std::size_t kCjkCount;
extern const CjkGlyph kCjk[];

}  // namespace plexaro::patch::glyphs
