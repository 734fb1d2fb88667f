// The arithmetic of placing a secondary window over the middle of the main window. Qt-free.
#pragma once

namespace plexaro::app {

struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Geometry&) const = default;
};

// width or height 0 means the window's natural size. The offset is floored (toward minus
// infinity) and a negative coordinate becomes 0, so the window never starts off screen.
Geometry centered_geometry(const Geometry& main, int width, int height, int natural_width,
                           int natural_height);

}  // namespace plexaro::app
