/*
 * Turns pictures into PNG bytes and back in memory; the functions that take a path only add file
 * access around that. A libpng failure goes to on_error, which stores the message in the caller's
 * string and jumps back to the caller's setjmp, where the structs are freed and the message
 * becomes the failed Result. append_bytes and read_bytes replace libpng's file I/O and find their
 * buffer through the pointer registered with it.
 */
#include "support/platform/sim/png.hpp"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace tessmar::platform::sim {

namespace {

// An error handler must not return to libpng, so this one ends in a jump; the message is stored
// before it.
void on_error(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message;
  png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void flush_nothing(png_structp) {}

// Read position in a borrowed byte vector, which must outlive the libpng read.
struct Reader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t offset = 0;
};
void read_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  // libpng needs exactly `length` bytes: with 5 left, a request for 8 fails here, before memcpy
  // could run past the end.
  if (r->offset + length > r->bytes->size()) png_error(png, "unexpected end of PNG data");
  std::memcpy(data, r->bytes->data() + r->offset, length);
  r->offset += length;
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_png(const Picture& picture) {
  if (picture.width == 0 || picture.height == 0) return fail("cannot encode an empty picture");
  std::string error = "PNG encoding failed";
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
  if (!png) return fail(error);
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> out;
  std::vector<png_bytep> rows(picture.height);
  // setjmp gives 0 on the first pass and nonzero when on_error jumps back, so this branch also
  // handles the libpng failures raised further down.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return fail(error);
  }
  png_set_write_fn(png, &out, append_bytes, flush_nothing);
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // One pointer per row: at width 3, row 2 starts at byte 2 * 3 * 4 = 24.
  for (std::uint32_t y = 0; y < picture.height; ++y)
    rows[y] = const_cast<png_bytep>(picture.rgba.data() + std::size_t{y} * picture.width * 4);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Result<void> write_png(const Picture& picture, const std::string& path) {
  auto bytes = encode_png(picture);
  if (!bytes) return fail(bytes.error());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return fail("cannot write " + path);
  file.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  if (!file) return fail("cannot write " + path);
  return {};
}

Result<Picture> decode_png(const std::vector<std::uint8_t>& bytes) {
  // The size is tested first because png_sig_cmp reads 8 bytes.
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return fail("not a PNG file");
  std::string error = "PNG decoding failed";
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
  if (!png) return fail(error);
  png_infop info = png_create_info_struct(png);
  Reader reader{&bytes};
  Picture picture;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return fail(error);
  }
  png_set_read_fn(png, &reader, read_bytes);
  // After these transforms a pixel has 3 channels of 8 bits, or 4 when the file carries
  // transparency.
  png_read_png(png, info,
               PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING | PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_GRAY_TO_RGB,
               nullptr);
  const auto width = png_get_image_width(png, info);
  const auto height = png_get_image_height(png, info);
  const auto channels = png_get_channels(png, info);
  png_bytepp rows = png_get_rows(png, info);
  picture = Picture(width, height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      auto* p = picture.at(x, y);
      const png_bytep src = rows[y] + std::size_t{x} * channels;
      p[0] = src[0];
      p[1] = src[1];
      p[2] = src[2];
      p[3] = channels >= 4 ? src[3] : 255;
    }
  // The rows belong to the info struct, so it is destroyed only after the pixels are copied out.
  png_destroy_read_struct(&png, &info, nullptr);
  return picture;
}

Result<Picture> read_png(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail("cannot read " + path);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return decode_png(bytes);
}

}  // namespace tessmar::platform::sim
