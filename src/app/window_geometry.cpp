/*
 * Computes window rectangles from plain integers, either centred over another window or fitted
 * into an area. Sizes are settled first, because the positions depend on them.
 */
#include "app/window_geometry.h"

#include <algorithm>

namespace plexaro::app {
namespace {

// Plain integer division rounds toward zero; this rounds down, so -5 gives -3 rather than -2.
int floor_half(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

int not_negative(int value) { return value < 0 ? 0 : value; }

// The start of a span of `length` inside [low, low + room): as asked where it fits, else moved
// to the nearer end.
int fit_start(int wanted, int length, int low, int room) {
  // The outer max wins when the span is longer than the room, which keeps its start visible. A
  // span of 400 wanted at 1800 in 0 to 1920 starts at 1520.
  return std::max(low, std::min(wanted, low + room - length));
}

}  // namespace

Geometry centered_geometry(const Geometry& main, int width, int height, int natural_width,
                           int natural_height) {
  const int w = width != 0 ? width : natural_width;
  const int h = height != 0 ? height : natural_height;
  return Geometry{not_negative(main.x + floor_half(main.width - w)),
                  not_negative(main.y + floor_half(main.height - h)), w, h};
}

Geometry fit_inside(const Geometry& window, const FrameMargins& frame, const Geometry& available) {
  const int across = frame.left + frame.right;
  const int down = frame.top + frame.bottom;
  const int width = std::max(1, std::min(window.width, available.width - across));
  const int height = std::max(1, std::min(window.height, available.height - down));
  return Geometry{fit_start(window.x, width + across, available.x, available.width),
                  fit_start(window.y, height + down, available.y, available.height), width, height};
}

}  // namespace plexaro::app
