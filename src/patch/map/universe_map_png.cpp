// PNG output of the universe map through libpng's simplified interface, which reports failures
// as return values rather than through longjmp.
#include <png.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "patch/map/universe_map.h"
#include "platform/platform.h"

namespace plexaro::patch {

// Runs libpng's writer twice over the same pixels: once without a buffer to learn the size, then
// into a buffer of that size.
std::vector<std::uint8_t> encode_png(const Raster& raster) {
  // Tested before the casts below, where a negative size would turn into a huge unsigned one.
  if (raster.width <= 0 || raster.height <= 0) throw std::runtime_error("PNG: 画像が空です");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(raster.width);
  image.height = static_cast<png_uint_32>(raster.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The row stride 0 means tightly packed rows, so rgba must hold width * height * 4 bytes.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, raster.rgba.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("PNG: ") + image.message);
  }
  std::vector<std::uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, raster.rgba.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("PNG: ") + image.message);
  }
  // The second call sets size to the bytes it really wrote.
  bytes.resize(size);
  return bytes;
}

void write_png(const Raster& raster, const std::string& path) {
  const auto bytes = encode_png(raster);
  std::ofstream out(platform::path_from_utf8(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the single test below also catches a failed open, write or
  // flush.
  out.close();
  if (!out) throw std::runtime_error("PNGファイルを書き込めませんでした: " + path);
}

}  // namespace plexaro::patch
