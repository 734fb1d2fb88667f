// A 5 by 7 pixel font for the universe map's digits and Latin letters, and the few Japanese
// glyphs of its labels (universe_map_glyphs.cpp). Shipping the glyphs keeps the map free of any
// font library.
#include <array>
#include <cstdint>
#include <string>

#include "patch/map/universe_map.h"
#include "patch/map/universe_map_glyphs.h"

namespace plexaro::patch {
namespace {

using Glyph = std::array<std::uint8_t, kGlyphH>;  // one row per byte, bit 4 = leftmost pixel

// glyph() indexes this by c - '0', so the order of the entries matters.
constexpr std::array<Glyph, 10> kDigits{{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
}};

// Indexed by distance from 'A' or 'a'; both cases share one entry.
constexpr std::array<Glyph, 26> kLetters{{
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // A
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},  // B
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // C
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C},  // D
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // E
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // F
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},  // G
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // H
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},  // J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},  // L
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},  // M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},  // N
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // O
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // P
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},  // Q
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // R
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},  // V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},  // W
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},  // X
    {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04},  // Y
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},  // Z
}};

constexpr Glyph kMinus{0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
constexpr Glyph kDot{0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C};
constexpr Glyph kSlash{0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00};
constexpr Glyph kColon{0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00};
// A space needs a glyph of its own: it draws nothing but moves the pen, whereas a null glyph would
// end the text.
constexpr Glyph kBlank{};

// nullptr means the font lacks the character, and both text_width and draw_text stop there.
const Glyph* glyph(char c) {
  if (c >= '0' && c <= '9') return &kDigits[static_cast<std::size_t>(c - '0')];
  if (c >= 'A' && c <= 'Z') return &kLetters[static_cast<std::size_t>(c - 'A')];
  if (c >= 'a' && c <= 'z') return &kLetters[static_cast<std::size_t>(c - 'a')];
  switch (c) {
    case '-':
      return &kMinus;
    case '.':
      return &kDot;
    case '/':
      return &kSlash;
    case ':':
      return &kColon;
    case ' ':
      return &kBlank;
    default:
      return nullptr;
  }
}

// One empty column follows each glyph, so digits are 6 pixels apart at scale 1.
constexpr int kAdvance = kGlyphW + 1;

// The next character of a UTF-8 text, or U+FFFD for a broken sequence; moves at past it.
char32_t next_char(const std::string& text, std::size_t& at) {
  // at moves on before anything is checked, so the callers' loops advance even on broken bytes. It
  // must be below text.size() on entry.
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  // The number of continuation bytes the lead byte announces; -1 marks a continuation byte that
  // has no lead.
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0) return U'\uFFFD';
  // Keeps the lead byte's payload: 5 bits for a two-byte sequence, 4 for three, 3 for four.
  char32_t c = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    // at stays on the byte that broke the sequence, so that byte is read as the start of the next
    // character.
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
      return U'\uFFFD';
    // Each byte adds 6 bits. For 使, bytes E4 BD BF, c goes from 4 to 0x13D to 0x4F7F.
    c = (c << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  return c;
}

// A plain scan of the table; nullptr for a character it does not hold.
const glyphs::CjkGlyph* cjk_glyph(char32_t c) {
  for (std::size_t i = 0; i < glyphs::kCjkCount; ++i) {
    if (glyphs::kCjk[i].code_point == c) return &glyphs::kCjk[i];
  }
  return nullptr;
}

// One character of the font: a 5 by 7 glyph, a Japanese glyph, or nothing.
struct Piece {
  // At most one of the two pointers is set. With neither, the character cannot be drawn, and
  // advance must not be called because it would follow a null cjk.
  const Glyph* small = nullptr;
  const glyphs::CjkGlyph* cjk = nullptr;
  int advance(int scale) const { return small ? kAdvance * scale : (cjk->advance + 1) * scale; }
};

Piece piece(char32_t c) {
  Piece p;
  // Below 0x80 the value fits a char unchanged; above it, the cast could turn an unrelated
  // character into a Latin one.
  if (c < 0x80) {
    p.small = glyph(static_cast<char>(c));
  } else {
    p.cjk = cjk_glyph(c);
  }
  return p;
}

// coverage runs from 0, which keeps under, to 15, which gives pure ink; the 7 rounds to the
// nearest value. Ink 40 over 255 at coverage 8 is (1785 + 320 + 7) / 15 = 140. The result is
// opaque.
Rgba blend(Rgba under, Rgba ink, int coverage) {
  const auto mix = [coverage](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a * (15 - coverage) + b * coverage + 7) / 15);
  };
  return {mix(under.r, ink.r), mix(under.g, ink.g), mix(under.b, ink.b), 255};
}

// Expects 0-9 or upper-case A-F; other characters would give values outside 0..15.
int hex_digit(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

}  // namespace

// Walks the text just as draw_text does and stops at the same character, so a label can be
// measured before it is placed. A change to either one's spacing must go into both.
int text_width(const std::string& text, int scale) {
  int width = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Piece p = piece(next_char(text, at));
    if (!p.small && !p.cjk) break;
    width += p.advance(scale);
  }
  // The gap after the last glyph does not count: "12" is 2 * 6 - 1 = 11 wide.
  return width == 0 ? 0 : width - scale;
}

int draw_text(Raster& raster, int x, int y, const std::string& text, Rgba colour, int scale) {
  int pen = x;
  for (std::size_t at = 0; at < text.size();) {
    const Piece p = piece(next_char(text, at));
    if (p.small) {
      const Glyph& g = *p.small;
      for (int row = 0; row < kGlyphH; ++row) {
        for (int col = 0; col < kGlyphW; ++col) {
          // Column 0 tests bit 4 and column 4 tests bit 0, so rows come out left to right.
          if ((g[static_cast<std::size_t>(row)] >> (kGlyphW - 1 - col)) & 1) {
            // A set bit becomes a scale by scale square; fill_rect clips whatever falls outside.
            raster.fill_rect(pen + col * scale, y + row * scale, scale, scale, colour);
          }
        }
      }
    } else if (p.cjk) {
      // On the baseline of the small glyphs, whose bottom row it is.
      const int top = y + kGlyphH * scale - glyphs::kCjkBaseline * scale;
      for (int row = 0; row < glyphs::kCjkCellH; ++row) {
        const char* bits = p.cjk->rows[static_cast<std::size_t>(row)];
        for (int col = 0; col < p.cjk->advance; ++col) {
          const int coverage = hex_digit(bits[col]);
          // Uncovered pixels are left as they are, so the slot or background shows through around
          // the strokes.
          if (coverage == 0) continue;
          for (int dy = 0; dy < scale; ++dy) {
            for (int dx = 0; dx < scale; ++dx) {
              const int px = pen + col * scale + dx;
              const int py = top + row * scale + dy;
              // Tested here because pixel(), unlike set(), reads without checking its coordinates.
              if (px < 0 || py < 0 || px >= raster.width || py >= raster.height) continue;
              raster.set(px, py, blend(raster.pixel(px, py), colour, coverage));
            }
          }
        }
      }
    } else {
      // Leaves the text loop altogether: the rest of the string is dropped, not just this
      // character.
      break;
    }
    pen += p.advance(scale);
  }
  // Without the trailing gap, as in text_width; 0 when the very first character could not be drawn
  // or the text is empty.
  return pen == x ? 0 : pen - x - scale;
}

}  // namespace plexaro::patch
