// The arithmetic of placing windows: a secondary window over the middle of the main window, and
// every window inside the screen's available area. Qt-free.
#pragma once

namespace plexaro::app {

// x and y: where the window's frame starts (what QWidget::move takes); width and height: its
// client area (what QWidget::resize takes).
struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Geometry&) const = default;
};

// The frame that the window system draws around a client area (title bar, borders).
struct FrameMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// width or height 0 means the window's natural size. The offset is floored (toward minus
// infinity) and a negative coordinate becomes 0, so the window never starts off screen.
Geometry centered_geometry(const Geometry& main, int width, int height, int natural_width,
                           int natural_height);

// The window moved, and shrunk where it is larger, so that its whole frame lies inside
// `available` (the screen without its taskbar), as near to where it was asked for as that
// allows. `available` is a frame-less rectangle: x, y, width, height of the area itself.
Geometry fit_inside(const Geometry& window, const FrameMargins& frame, const Geometry& available);

}  // namespace plexaro::app
