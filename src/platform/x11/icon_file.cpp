/*
 * Loads an image file through GdkPixbuf at the wanted size and repacks its rows into 32-bit ARGB
 * pixels, giving nothing when loading fails or the pixel layout is not 8-bit RGB or RGBA.
 */
#include "platform/x11/icon_file.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <vector>

#include "platform/x11/argb_image.hpp"

namespace tessmar::platform::x11 {
namespace {

// Pixbufs are reference counted, so the unique_ptr gives up its reference instead of deleting.
struct PixbufUnref {
  void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};

}  // namespace

std::optional<Image> load_icon_file(const std::filesystem::path& path, int side) {
  if (side <= 0) return std::nullopt;
  GError* error = nullptr;
  std::unique_ptr<GdkPixbuf, PixbufUnref> pixbuf(gdk_pixbuf_new_from_file_at_size(path.c_str(), side, side, &error));
  if (error != nullptr) g_error_free(error);
  if (!pixbuf) return std::nullopt;
  GdkPixbuf* p = pixbuf.get();
  // Read back, since a picture that is not square fills only one dimension of the square.
  const int width = gdk_pixbuf_get_width(p);
  const int height = gdk_pixbuf_get_height(p);
  const int channels = gdk_pixbuf_get_n_channels(p);
  const bool alpha = gdk_pixbuf_get_has_alpha(p) != FALSE;
  if (width <= 0 || height <= 0 || gdk_pixbuf_get_bits_per_sample(p) != 8 ||
      gdk_pixbuf_get_colorspace(p) != GDK_COLORSPACE_RGB || channels != (alpha ? 4 : 3)) {
    return std::nullopt;
  }
  const int stride = gdk_pixbuf_get_rowstride(p);
  const guint8* bytes = gdk_pixbuf_read_pixels(p);
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Rows can end in padding, so they are stepped by the stride, not by width times channels.
    const guint8* row = bytes + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const guint8* px = row + static_cast<std::ptrdiff_t>(x) * channels;
      const std::uint32_t a = alpha ? px[3] : 0xFF;
      // Opaque bytes 20, 40, A0 become 0xFF2040A0.
      pixels.push_back(a << 24 | std::uint32_t{px[0]} << 16 | std::uint32_t{px[1]} << 8 | std::uint32_t{px[2]});
    }
  }
  return Image(std::make_shared<const ArgbImage>(width, height, std::move(pixels)));
}

}  // namespace tessmar::platform::x11
