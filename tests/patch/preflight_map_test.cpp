// The universe map picture, its PNG bytes, and the findings as CSV.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <string>

#include "patch/map/universe_map.h"
#include "patch/preflight.h"
#include "preflight_support.h"

namespace plexaro::patch {
namespace {

using test_support::entry;
using test_support::fixture;

// The colour in the middle of a channel's slot, away from the start edge and the label.
Rgba slot_colour(const Raster& raster, const MapLayout& layout, std::int64_t universe,
                 std::int64_t channel) {
  // The optional is dereferenced unchecked, so callers must pass a universe the layout holds and a
  // channel in 1..512.
  const Rect r = *layout.slot_rect(universe, channel);
  // Columns run from r.x to r.x + r.w - 1, so this is the third pixel in from the right and bottom
  // edges.
  return raster.pixel(r.x + r.w - 3, r.y + r.h - 3);
}

// Scans the rectangle with exclusive right and bottom edges and stops at the first exact match. A
// rectangle without area gives false, which would let an EXPECT_FALSE pass without looking at a
// pixel.
bool any_pixel(const Raster& raster, Rect r, Rgba colour) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) {
      if (raster.pixel(x, y) == colour) return true;
    }
  }
  return false;
}

class UniverseMapTest : public ::testing::Test {
 protected:
  // Spot 1.001-1.016 and Wash 1.010-1.021 share 10..16; Wash 2.505 runs past 512.
  UniverseMapTest()
      : report_(check_patch({fixture("Spot", 16, 101, 1, 1), fixture("Wash", 12, 201, 1, 10),
                             fixture("Wash", 12, 202, 2, 505)},
                            {}, {})),
        layout_(layout_map(report_)) {}
  // Must stay declared before layout_: members are initialised in declaration order, and
  // layout_map reads the finished report.
  PreflightReport report_;
  MapLayout layout_;
};

// Channels fill rows of 32 from the left, so channel 33 is (33 - 1) / 32 = row 1, column 0, and
// channel 512 lies in row 15, the sixteenth.
TEST_F(UniverseMapTest, SlotsFollowTheGridOf32By16) {
  const Rect c1 = *layout_.slot_rect(1, 1);
  EXPECT_EQ(*layout_.slot_rect(1, 2), (Rect{c1.x + layout_.slot_w, c1.y, c1.w, c1.h}));
  EXPECT_EQ(*layout_.slot_rect(1, 33), (Rect{c1.x, c1.y + layout_.slot_h, c1.w, c1.h}));
  EXPECT_EQ(layout_.slot_rect(1, 512)->y, c1.y + 15 * layout_.slot_h);
  // Blocks of different universes must not overlap: here the second one begins below the last row
  // of the first.
  EXPECT_GT(layout_.slot_rect(2, 1)->y, layout_.slot_rect(1, 512)->y);
  // Channels outside 1..512 and universes without a fixture in the report give an empty optional,
  // not a clamped rectangle.
  EXPECT_FALSE(layout_.slot_rect(1, 0));
  EXPECT_FALSE(layout_.slot_rect(1, 513));
  EXPECT_FALSE(layout_.slot_rect(3, 1));
  // The very last slot bounds the picture. Its right and bottom edges are exclusive, so they may
  // equal the width and height.
  const Rect last = *layout_.slot_rect(2, 512);
  EXPECT_LE(last.x + last.w, layout_.width);
  EXPECT_LE(last.y + last.h, layout_.height);
}

TEST_F(UniverseMapTest, TypeColoursSharedChannelsInRedAndHatchPastTheEnd) {
  const Raster raster = render_map(report_, layout_);
  ASSERT_EQ(raster.width, layout_.width);
  ASSERT_EQ(raster.height, layout_.height);
  // Channel 5 belongs to Spot alone and channel 20 to Wash alone. Their colours follow the order
  // in which the types appear in the records, 0 and then 1.
  EXPECT_EQ(slot_colour(raster, layout_, 1, 5), type_colour(0));
  EXPECT_EQ(slot_colour(raster, layout_, 1, 20), type_colour(1));
  // First, middle and last channel of the overlap. Channel 17 is the first after it, held by Wash
  // alone, so the next check catches a range that runs one too far.
  for (int c : {10, 13, 16}) EXPECT_EQ(slot_colour(raster, layout_, 1, c), kSharedColour);
  EXPECT_NE(slot_colour(raster, layout_, 1, 17), kSharedColour);
  // No fixture covers 1.100, so its background must not be mistaken for either type.
  const Rgba empty = slot_colour(raster, layout_, 1, 100);
  EXPECT_NE(empty, type_colour(0));
  EXPECT_NE(empty, type_colour(1));

  // The crossing fixture: hatched (dark stripes over its colour) in 505..512 only.
  const Rect crossing = *layout_.slot_rect(2, 508);
  // Stripes and fixture colour alternate within a slot, so a single sample could hit either one.
  // Searching the whole slot for both proves the hatch lies over the colour and does not replace
  // it.
  EXPECT_TRUE(any_pixel(raster, crossing, type_colour(1)));
  EXPECT_TRUE(any_pixel(raster, crossing, Rgba{40, 40, 48, 255}));
  // A Wash again, but one that ends at 1.021. The same type without stripes shows that the hatch
  // comes from crossing the end and not from the type.
  const Rect plain = *layout_.slot_rect(1, 20);
  EXPECT_FALSE(any_pixel(raster, plain, Rgba{40, 40, 48, 255}));
}

TEST_F(UniverseMapTest, HighlightFramesOnlyTheChosenFixtures) {
  const Raster plain = render_map(report_, layout_);
  EXPECT_FALSE(any_pixel(plain, layout_.block_rect(0), kHighlightColour));
  Raster lit = plain;
  // Position 2, counted from 0, is the third record: the Wash at 2.505. It lies in universe 2
  // only, so block 1 alone may change.
  const Highlight wash_2{2};
  // Only the blocks that blocks_of names are redrawn, on top of a finished picture, so block 0
  // keeps the pixels of the plain render.
  for (std::size_t block : blocks_of(report_, layout_, wash_2)) {
    draw_universe_block(lit, report_, layout_, block, wash_2);
  }
  EXPECT_FALSE(any_pixel(lit, layout_.block_rect(0), kHighlightColour));
  EXPECT_TRUE(any_pixel(lit, layout_.block_rect(1), kHighlightColour));
  // Redrawing without the highlight gives the plain picture back.
  draw_universe_block(lit, report_, layout_, 1, {});
  // Compares every byte: a redraw has to repaint all that the highlight touched, or remains of the
  // frame would stay behind.
  EXPECT_EQ(lit.rgba, plain.rgba);
  // A full render with the highlight must equal the plain picture with one block redrawn. Without
  // that, partial updates would drift from a fresh render. The lambda is called on the spot to
  // build the expected pixels.
  EXPECT_EQ(render_map(report_, layout_, wash_2).rgba, [&] {
    Raster r = plain;
    draw_universe_block(r, report_, layout_, 1, wash_2);
    return r.rgba;
  }());
}

TEST_F(UniverseMapTest, PngHoldsTheSamePixels) {
  const Raster raster = render_map(report_, layout_);
  const auto bytes = encode_png(raster);
  // Guards the copy of the first eight bytes below, which would run past the end of a shorter
  // buffer.
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "\x89PNG\r\n\x1a\n");
  png_image image{};
  // libpng's simplified reader wants a zeroed struct with its version set before the first call.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
  // Set between begin and finish, so libpng converts to four 8-bit channels. PNG_IMAGE_SIZE
  // depends on the format, so the buffer can be sized only after this.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, which lets the result be compared with
  // raster.rgba directly.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(static_cast<int>(image.width), raster.width);
  EXPECT_EQ(static_cast<int>(image.height), raster.height);
  EXPECT_EQ(pixels, raster.rgba);
  EXPECT_THROW(write_png(raster, "/nonexistent-folder-for-plexaro/x.png"), std::runtime_error);
}

TEST(UniverseMapLayout, ManyUniversesGetACompactGrid) {
  std::vector<addresslist::AddressRecord> records;
  // One fixture of 4 channels in each of 40 universes, enough to switch the layout to its form
  // without labels.
  for (int u = 1; u <= 40; ++u) records.push_back(fixture("A", 4, u, u, 1));
  const auto report = check_patch(records, {}, {});
  const auto layout = layout_map(report);
  EXPECT_FALSE(layout.labels);
  EXPECT_EQ(layout.universes.size(), 40u);
  EXPECT_LT(layout.width, 500);
  const Raster raster = render_map(report, layout);
  // Channel 4 is the last one of the fixture in the last universe, so both ends of the compact
  // grid are reached.
  EXPECT_EQ(slot_colour(raster, layout, 40, 4), type_colour(0));
  // An empty patch has no blocks, yet it must still give a picture with a positive width.
  EXPECT_TRUE(layout_map(check_patch({}, {}, {})).universes.empty());
  EXPECT_GT(render_map(check_patch({}, {}, {}), layout_map(check_patch({}, {}, {}))).width, 0);
}

TEST(UniverseMapFont, DrawsDigitsAndLettersAndStopsAtOthers) {
  EXPECT_EQ(text_width("1"), kGlyphW);
  EXPECT_EQ(text_width("12"), 2 * kGlyphW + 1);
  // The scale also widens the gaps: three glyphs with two gaps between them, all doubled.
  EXPECT_EQ(text_width("U12", 2), (3 * (kGlyphW + 1) - 1) * 2);
  // The font has no あ, so measuring stops after the 7 and the 9 is not counted.
  EXPECT_EQ(text_width("7あ9"), kGlyphW);
  Raster raster(20, 10, Rgba{255, 255, 255, 255});
  const Rgba ink{0, 0, 0, 255};
  EXPECT_EQ(draw_text(raster, 1, 1, "1", ink), kGlyphW);
  // "1": the stem in the middle column, the foot across the bottom row.
  EXPECT_EQ(raster.pixel(1 + 2, 1 + 3), ink);
  EXPECT_EQ(raster.pixel(1 + 0, 1 + 3), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(raster.pixel(1 + 1, 1 + 6), ink);
}

TEST(UniverseMapFont, DrawsTheJapaneseLabelsOnTheDigitsBaseline) {
  // Japanese glyphs are 12 pixels wide with one between; a character the font lacks ends it.
  EXPECT_EQ(text_width("使用"), 12 + 1 + 12);
  // Two Japanese glyphs with their gaps, a space that takes a whole digit cell and its gap, then
  // the 2 without a gap after it.
  EXPECT_EQ(text_width("重複 2"), 2 * 13 + (kGlyphW + 1) + kGlyphW);
  // 容 is not in the font, so only 空 and き count.
  EXPECT_EQ(text_width("空き容量"), 12 + 1 + 12);
  EXPECT_EQ(text_width("\xE7\xA9"), 0);  // a broken sequence draws nothing

  const Rgba paper{255, 255, 255, 255};
  const Rgba ink{200, 0, 0, 255};
  for (const char* label : {"使用", "空き", "最大連続", "重複", "機材なし"}) {
    Raster raster(60, 20, paper);
    // Leaves room above the digits' top row, since the taller Japanese glyphs rise over it.
    const int small_top = 6;
    draw_text(raster, 0, small_top, label, ink);
    int full = 0, above = 0, below = 0;  // inked pixels
    for (int y = 0; y < raster.height; ++y) {
      for (int x = 0; x < raster.width; ++x) {
        if (raster.pixel(x, y) == paper) continue;
        // Green falls from 255 on paper to 0 in full ink, so below 128 a pixel is more than half
        // covered. Red would tell little, as it only drops to 200.
        if (raster.pixel(x, y).g < 128) ++full;  // more ink than paper
        above += y < small_top;
        below += y > small_top + kGlyphH;  // a row under the small glyphs' bottom row at most
      }
    }
    EXPECT_GT(full, 10) << label;  // strokes, not a few stray pixels
    EXPECT_GT(above, 0) << label;  // taller than the digits
    EXPECT_EQ(below, 0) << label;
  }
}

TEST(PreflightText, AddressesAndCsv) {
  EXPECT_EQ(format_address(2, 1), "2.001");
  EXPECT_EQ(format_address(1, 512), "1.512");
  EXPECT_EQ(format_address(0, 0), "0.000");
  // Three digits are a minimum width: longer numbers are not cut, and a negative one gets no
  // zeros.
  EXPECT_EQ(format_address(1, 1000), "1.1000");
  EXPECT_EQ(format_address(1, -5), "1.-5");

  auto a = fixture("Spot", 16, 101, 1, 1);
  a.fixture_name_raw = "Spot, \"front\"";
  auto b = fixture("Spot", 16, 102, 1, 8);
  b.fixture_name_raw = "=HYPERLINK(\"x\")";
  // A negative universe gives a finding whose address field begins with a minus sign, the formula
  // case checked last.
  auto c = fixture("Spot", 16, 103, -1, 1);
  const auto report = check_patch({a, b, c}, {{"Spot", entry(1, "Spot", "16")}}, {});
  const std::string csv = findings_csv(report);
  // rfind from position 0 can match only at the start, so the byte order mark must be the very
  // first bytes.
  ASSERT_EQ(csv.rfind("\xEF\xBB\xBF重要度,種類,機材,アドレス,詳細\r\n", 0), 0u);
  std::size_t lines = 0;
  for (std::size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1 + report.findings.size());
  // As many line feeds as CRLF pairs means that no bare line feed is left in the text.
  EXPECT_EQ(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')), lines);
  // The overlap row: a name with a comma and quotes is quoted, its quotes doubled.
  EXPECT_NE(
      csv.find("エラー,チャンネル重複,\"'Spot, \"\"front\"\"' (ID 101) / '=HYPERLINK(\"\"x\"\")' "
               "(ID 102)\",1.001-1.016 / 1.008-1.023,"),
      std::string::npos)
      << csv;
  // A field that begins like a formula is kept as text.
  EXPECT_NE(csv.find(",'-1.001-"), std::string::npos) << csv;
}

}  // namespace
}  // namespace plexaro::patch
