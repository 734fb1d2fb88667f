// Drawing the universe map into a raster: one block per universe, a heading with its channel
// summary, then 16 rows of 32 slots.
#include <algorithm>
#include <array>
#include <string>

#include "patch/map/universe_map.h"

namespace plexaro::patch {
namespace {

using addresslist::kUniverseChannels;

constexpr Rgba kBackground{255, 255, 255, 255};
constexpr Rgba kGridLine{200, 200, 204, 255};
constexpr Rgba kEmptySlot{240, 240, 243, 255};
constexpr Rgba kInk{40, 40, 48, 255};
constexpr Rgba kFaintInk{130, 130, 140, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// Soft colours on which dark digits stay readable; none of them is red, which means a clash.
constexpr std::array<Rgba, 12> kPalette{{
    {102, 194, 165, 255},
    {252, 174, 97, 255},
    {141, 160, 203, 255},
    {231, 138, 195, 255},
    {166, 216, 84, 255},
    {255, 217, 47, 255},
    {229, 196, 148, 255},
    {128, 177, 211, 255},
    {190, 186, 218, 255},
    {179, 222, 105, 255},
    {188, 128, 189, 255},
    {204, 235, 197, 255},
}};

// Three fifths of each channel, so 200 becomes 120; the products are computed as int and fit a
// byte again after the division.
Rgba darker(Rgba c) {
  return {static_cast<std::uint8_t>(c.r * 3 / 5), static_cast<std::uint8_t>(c.g * 3 / 5),
          static_cast<std::uint8_t>(c.b * 3 / 5), 255};
}

// The weights add up to 1000, so the limit of 128000 is a brightness of 128. kConsoleColour comes
// to 178684 and gets dark ink.
Rgba label_ink(Rgba c) { return c.r * 299 + c.g * 587 + c.b * 114 < 128000 ? kWhite : kInk; }

// True when at least one channel can be drawn: a span from -3 to 2 counts, one that starts at 513
// does not.
bool visible(const FixtureSpan& s) {
  return !s.empty() && s.last >= 1 && s.address <= kUniverseChannels;
}
// A span that does not fit in 1..512 is drawn hatched over the part that does.
bool leaves_universe(const FixtureSpan& s) { return s.address < 1 || s.last > kUniverseChannels; }
// This and last_visible expect a span that visible() accepts; only then do both results lie in
// 1..512, as slot_rect needs.
std::int64_t first_visible(const FixtureSpan& s) { return std::max<std::int64_t>(s.address, 1); }
std::int64_t last_visible(const FixtureSpan& s) {
  return std::min<std::int64_t>(s.last, kUniverseChannels);
}

// The frame lies wholly inside r. Corners are painted twice, which does not show because fill_rect
// overwrites rather than blends.
void stroke_rect(Raster& raster, Rect r, int thickness, Rgba colour) {
  raster.fill_rect(r.x, r.y, r.w, thickness, colour);
  raster.fill_rect(r.x, r.y + r.h - thickness, r.w, thickness, colour);
  raster.fill_rect(r.x, r.y, thickness, r.h, colour);
  raster.fill_rect(r.x + r.w - thickness, r.y, thickness, r.h, colour);
}

// The slot's inside, without the grid line on its left and top.
Rect inner(Rect slot) { return {slot.x + 1, slot.y + 1, slot.w - 1, slot.h - 1}; }

// Two of every six diagonals are inked. The pattern depends on raster coordinates, not on r, so
// stripes run on from one slot to the next.
void hatch(Raster& raster, Rect r, Rgba colour) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) {
      if ((x + y) % 6 < 2) raster.set(x, y, colour);
    }
  }
}

// Calls f(first channel, last channel) for each piece of [lo, hi] that lies in one grid row.
template <typename F>
void for_each_row_piece(std::int64_t lo, std::int64_t hi, F f) {
  while (lo <= hi) {
    // The last channel of lo's row: 32 for channel 32, 64 for channel 33. A span of 30..70 is
    // therefore cut into 30..32, 33..64 and 65..70.
    const std::int64_t row_end = ((lo - 1) / kMapColumns + 1) * kMapColumns;
    const std::int64_t piece_end = std::min(hi, row_end);
    f(lo, piece_end);
    lo = piece_end + 1;
  }
}

constexpr int kAboveSmall = 4;  // rows the Japanese glyphs stand above the small ones

std::string heading_numbers(const UniverseSummary& summary) {
  return "使用 " + std::to_string(summary.used) + "/" + std::to_string(kUniverseChannels) +
         "  空き " + std::to_string(summary.free) + "  最大連続 " +
         std::to_string(summary.largest_free_run);
}

}  // namespace

Raster::Raster(int w, int h, Rgba fill) : width(w), height(h) {
  // The sizes are widened before they are multiplied, so a tall map does not overflow int.
  rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  fill_rect(0, 0, w, h, fill);
}

// x and y must lie inside the raster: unlike set, this does no bounds test, so callers make their
// own first.
Rgba Raster::pixel(int x, int y) const {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                         4;
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

void Raster::set(int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                         4;
  rgba[at] = c.r;
  rgba[at + 1] = c.g;
  rgba[at + 2] = c.b;
  rgba[at + 3] = c.a;
}

// Clipping the corners first spares a test per pixel. A rectangle with no width or height, or one
// wholly outside, paints nothing.
void Raster::fill_rect(int x, int y, int w, int h, Rgba c) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
  for (int yy = y0; yy < y1; ++yy) {
    std::uint8_t* p = &rgba[(static_cast<std::size_t>(yy) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x0)) *
                            4];
    for (int xx = x0; xx < x1; ++xx, p += 4) {
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  }
}

// Colours repeat after the palette's end: type 12 looks like type 0.
Rgba type_colour(std::size_t type_index) { return kPalette[type_index % kPalette.size()]; }

Rgba span_colour(const FixtureSpan& span) {
  return span.console_only ? kConsoleColour : type_colour(span.type_index);
}

// The binary search needs universes in ascending order. layout_map copies them in the report's
// order, so the report has to list them sorted.
std::optional<std::size_t> MapLayout::block_of(std::int64_t universe) const {
  const auto it = std::lower_bound(universes.begin(), universes.end(), universe);
  if (it == universes.end() || *it != universe) return std::nullopt;
  return static_cast<std::size_t>(it - universes.begin());
}

std::optional<Rect> MapLayout::slot_rect(std::int64_t universe, std::int64_t channel) const {
  const auto block = block_of(universe);
  if (!block || channel < 1 || channel > kUniverseChannels) return std::nullopt;
  // Channels count from 1 and the index from 0: channel 33 is index 32, thus column 0 of row 1. In
  // the default layout's first block its slot is at x 12 + 30 = 42, y 12 + 20 + 18 = 50.
  const int index = static_cast<int>(channel - 1);
  return Rect{margin + row_label_w + (index % kMapColumns) * slot_w,
              block_top[*block] + heading_h + (index / kMapColumns) * slot_h, slot_w, slot_h};
}

// Covers the full map width, row labels included. A highlight frame ends 2 pixels below the last
// slot row, inside the 5 added here, and the next block starts later still, so redrawing one block
// leaves its neighbours alone.
Rect MapLayout::block_rect(std::size_t block) const {
  return {0, block_top[block], width, heading_h + kMapRows * slot_h + 5};  // + the highlight frame
}

namespace {

// The one place that chooses between the two grids, used by slot_width_for and layout_map alike so
// that they agree. Exactly 32 universes still get the large grid; 33 get the compact one.
MapLayout grid_of(const PreflightReport& report) {
  MapLayout layout;
  if (report.universes.size() > 32) {
    layout.slot_w = 12;
    layout.slot_h = 8;
    layout.row_label_w = 24;
    layout.heading_h = 14;
    layout.gap = 8;
    layout.labels = false;
  }
  return layout;
}

// Everything in the width that does not scale with the slots; the last 1 is the grid's closing
// line. The default layout gives 24 + 30 + 1 = 55.
int fixed_width(const MapLayout& layout) { return 2 * layout.margin + layout.row_label_w + 1; }

}  // namespace

int slot_width_for(const PreflightReport& report, int width) {
  const MapLayout layout = grid_of(report);
  // For a large grid and width 800 this is (800 - 55) / 32 = 23, a map of 791 pixels. Width 400
  // gives 10, which the clamp lifts to 14. Widths below the fixed part go negative and end at the
  // minimum too.
  const int fitting = (width - fixed_width(layout)) / kMapColumns;
  const int least = layout.labels ? kMinSlotW : kMinCompactSlotW;
  return std::clamp(fitting, least, layout.slot_w);
}

MapLayout layout_map(const PreflightReport& report, int slot_w) {
  MapLayout layout = grid_of(report);
  if (slot_w != 0) {
    layout.slot_w = std::clamp(slot_w, layout.labels ? kMinSlotW : kMinCompactSlotW, layout.slot_w);
  }
  // universes and block_top are filled in the same order, so one block index serves both.
  for (const UniverseSummary& u : report.universes) layout.universes.push_back(u.universe);
  layout.width = fixed_width(layout) + kMapColumns * layout.slot_w;
  int y = layout.margin;
  for (std::size_t i = 0; i < layout.universes.size(); ++i) {
    layout.block_top.push_back(y);
    // The 1 is the grid's bottom line. By default a block takes 20 + 288 + 1 + 14 = 323, so tops
    // fall at 12, 335 and so on.
    y += layout.heading_h + kMapRows * layout.slot_h + 1 + layout.gap;
  }
  // The loop also added a gap after the last block, which is swapped here for the bottom margin.
  // An empty report would give just 10, so the height is held to 38, enough for the line of text
  // render_map writes.
  layout.height = std::max(y - layout.gap + layout.margin, 2 * layout.margin + 14);
  return layout;
}

std::set<std::size_t> blocks_of(const PreflightReport& report, const MapLayout& layout,
                                const Highlight& highlight) {
  std::set<std::size_t> blocks;
  for (std::size_t index : highlight) {
    // Indexes beyond the spans are ignored, as are spans whose universe has no block; several
    // spans in one universe yield a single block.
    if (index >= report.spans.size()) continue;
    if (auto block = layout.block_of(report.spans[index].universe)) blocks.insert(*block);
  }
  return blocks;
}

// Paints in layers, each over the one before: background, heading, grid, span colours, hatching
// and edges, IDs, highlight frames. Clearing the whole block first is what removes an old frame on
// a redraw. The raster must have been made for this same layout, and block must be one of its
// indexes.
void draw_universe_block(Raster& raster, const PreflightReport& report, const MapLayout& layout,
                         std::size_t block, const Highlight& highlight) {
  const std::int64_t universe = layout.universes[block];
  const Rect area = layout.block_rect(block);
  raster.fill_rect(area.x, area.y, area.w, area.h, kBackground);

  // Heading: "U1" large, then the summary.
  const auto summary =
      std::find_if(report.universes.begin(), report.universes.end(),
                   [&](const UniverseSummary& u) { return u.universe == universe; });
  // In the large grid the heading starts (20 - 2 - 14) / 2 = 2 pixels down. In the compact one
  // centring also gives 2, but the minimum of 4 applies.
  const int big = layout.labels ? 2 : 1;
  // The Japanese labels reach kAboveSmall rows above the small digits beside them.
  const int head_y = area.y + std::max((layout.heading_h - 2 - kGlyphH * big) / 2,
                                       kAboveSmall - kGlyphH * (big - 1));
  std::string name = "U";
  name += std::to_string(universe);
  int pen = layout.margin + draw_text(raster, layout.margin, head_y, name, kInk, big);
  if (summary != report.universes.end()) {
    // Lowers the small text so that its bottom row lines up with that of the larger name.
    const int small_y = head_y + (kGlyphH * big - kGlyphH);
    pen += 12;
    pen += draw_text(raster, pen, small_y, heading_numbers(*summary), kFaintInk);
    if (summary->shared > 0) {
      draw_text(raster, pen + 12, small_y, "重複 " + std::to_string(summary->shared),
                kSharedColour);
    }
  }

  // The grid: lines, empty slots and the row labels.
  const Rect first = *layout.slot_rect(universe, 1);
  // The whole area is filled with the line colour and the slots are then painted one pixel short,
  // which leaves the lines standing. The extra 1 each way closes the grid at the right and bottom.
  raster.fill_rect(first.x, first.y, kMapColumns * layout.slot_w + 1, kMapRows * layout.slot_h + 1,
                   kGridLine);
  for (int row = 0; row < kMapRows; ++row) {
    const std::string label = std::to_string(row * kMapColumns + 1);
    const int label_y = first.y + row * layout.slot_h + (layout.slot_h - kGlyphH + 1) / 2;
    // Right-aligned: each label ends 4 pixels before the grid, whatever its number of digits.
    draw_text(raster, first.x - 4 - text_width(label), label_y, label, kFaintInk);
    for (int col = 0; col < kMapColumns; ++col) {
      raster.fill_rect(first.x + col * layout.slot_w + 1, first.y + row * layout.slot_h + 1,
                       layout.slot_w - 1, layout.slot_h - 1, kEmptySlot);
    }
  }

  // The spans of this universe, and the channels the check found shared among them.
  std::vector<std::size_t> members;
  for (std::size_t i = 0; i < report.spans.size(); ++i) {
    const FixtureSpan& s = report.spans[i];
    // Indexes are kept rather than spans because highlight refers to spans by index.
    if (s.universe == universe && visible(s)) members.push_back(i);
  }
  // shared_channels is read by the position of the universe in the report. Where it has no such
  // entry, the default-constructed set stands in.
  const auto at = static_cast<std::size_t>(summary - report.universes.begin());
  const SharedChannels none;
  const SharedChannels& shared_channels =
      at < report.shared_channels.size() ? report.shared_channels[at] : none;
  const auto shared = [&](std::int64_t channel) {
    // Channel 1 is bit 0.
    return shared_channels.test(static_cast<std::size_t>(channel - 1));
  };

  const auto slot = [&](std::int64_t channel) { return *layout.slot_rect(universe, channel); };
  for (std::size_t i : members) {
    const FixtureSpan& s = report.spans[i];
    const Rgba colour = span_colour(s);
    for (std::int64_t c = first_visible(s); c <= last_visible(s); ++c) {
      const Rect r = inner(slot(c));
      // The shared test comes per channel, so an overlap is red whichever of its spans is painted
      // last.
      raster.fill_rect(r.x, r.y, r.w, r.h, shared(c) ? kSharedColour : colour);
    }
  }
  // A pass of its own, after all the fills; otherwise a later overlapping span would paint over
  // the hatching and edge of an earlier one.
  for (std::size_t i : members) {
    const FixtureSpan& s = report.spans[i];
    const Rgba colour = span_colour(s);
    if (leaves_universe(s)) {
      for (std::int64_t c = first_visible(s); c <= last_visible(s); ++c) {
        hatch(raster, inner(slot(c)), kInk);
      }
    }
    // A dark edge where a fixture starts, so neighbours of one type stay apart.
    if (s.address >= 1) {
      // A span that begins before channel 1 has its start off the map and so gets no edge.
      const Rect r = inner(slot(s.address));
      raster.fill_rect(r.x, r.y, 2, r.h, darker(colour));
    }
  }
  if (layout.labels) {
    // Where spans overlap, two labels could land on one slot: the first one drawn keeps it.
    std::array<bool, kUniverseChannels + 2> labelled{};
    for (std::size_t i : members) {
      const FixtureSpan& s = report.spans[i];
      const std::int64_t c0 = first_visible(s);
      // An ID may use just the span's part in its first row, as the next channel after that lies
      // at the left of the row below.
      const std::int64_t row_end = ((c0 - 1) / kMapColumns + 1) * kMapColumns;
      const std::int64_t c1 = std::min(last_visible(s), row_end);
      const Rect r = slot(c0);
      const std::string id = std::to_string(s.fixture_id);
      // 4 pixels are held back, 3 of them for the inset at the left. One slot of 32 leaves 28:
      // "1234" is 23 wide and fits, "12345" is 29 and is left out.
      const int room = static_cast<int>(c1 - c0 + 1) * layout.slot_w - 4;
      if (text_width(id) > room) continue;
      // Slots the ID touches, rounded up: 23 + 3 pixels need one slot at width 32 but two at width
      // 14.
      const std::int64_t covered = (text_width(id) + 3 + layout.slot_w - 1) / layout.slot_w;
      bool taken = false;
      for (std::int64_t c = c0; c < c0 + covered && c <= kUniverseChannels; ++c) {
        taken = taken || labelled[static_cast<std::size_t>(c)];
      }
      if (taken) continue;
      for (std::int64_t c = c0; c < c0 + covered && c <= kUniverseChannels; ++c) {
        labelled[static_cast<std::size_t>(c)] = true;
      }
      // The ID starts on the first visible channel, so that slot's actual colour decides the ink;
      // on red it is white.
      const Rgba ink = shared(c0) ? kWhite : label_ink(span_colour(s));
      draw_text(raster, r.x + 3, r.y + (layout.slot_h - kGlyphH + 1) / 2, id, ink);
    }
  }
  // Frames come last so that no fill or ID covers them.
  for (std::size_t i : members) {
    if (highlight.count(i) == 0) continue;
    const FixtureSpan& s = report.spans[i];
    for_each_row_piece(first_visible(s), last_visible(s), [&](std::int64_t lo, std::int64_t hi) {
      const Rect a = slot(lo);
      const Rect b = slot(hi);
      // The frame starts one pixel outside the slot's grid lines and ends 2 pixels past its far
      // side, so a single slot of 32 by 18 gets a frame of 35 by 21.
      stroke_rect(raster, {a.x - 1, a.y - 1, b.x + b.w - a.x + 3, a.h + 3}, 3, kHighlightColour);
    });
  }
}

Raster render_map(const PreflightReport& report, const MapLayout& layout,
                  const Highlight& highlight) {
  Raster raster(layout.width, layout.height, kBackground);
  if (layout.universes.empty()) {
    // Moved down by kAboveSmall because y is the top of the small glyphs and the Japanese ones
    // start above it.
    draw_text(raster, layout.margin, layout.margin + kAboveSmall, "機材なし", kFaintInk);
  }
  for (std::size_t block = 0; block < layout.universes.size(); ++block) {
    draw_universe_block(raster, report, layout, block, highlight);
  }
  return raster;
}

}  // namespace plexaro::patch
