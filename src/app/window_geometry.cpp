/*
 * Centres one rectangle over another: half the size difference is added to the main window's
 * corner, and negative results become 0.
 */
#include "app/window_geometry.h"

namespace plexaro::app {
namespace {

// Plain division would round toward zero: -3 gives -2 here, not -1.
int floor_half(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

int not_negative(int value) { return value < 0 ? 0 : value; }

}  // namespace

Geometry centered_geometry(const Geometry& main, int width, int height, int natural_width,
                           int natural_height) {
  const int w = width != 0 ? width : natural_width;
  const int h = height != 0 ? height : natural_height;
  return Geometry{not_negative(main.x + floor_half(main.width - w)),
                  not_negative(main.y + floor_half(main.height - h)), w, h};
}

}  // namespace plexaro::app
