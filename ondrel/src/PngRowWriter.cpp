/*
 * Streams a PNG through libpng. The constructor opens the file and writes the header, writeRows
 * converts and writes bands of rows, and finish writes the end and closes the file. _ok becomes
 * false on any failure and nothing sets it back. Each function sets its own setjmp before calling
 * libpng, because a long jump may only return into a function that is still running.
 */
#include "PngRowWriter.h"

#include <QFile>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

namespace ondrel {

struct PngRowWriter::Png {
  FILE* file{};
  png_structp write{};
  png_infop info{};
};

PngRowWriter::PngRowWriter(const QString& fileName, int width, int height)
    : _png(std::make_unique<Png>()), _width(width), _height(height) {
  _png->file = std::fopen(QFile::encodeName(fileName).constData(), "wb");
  if (!_png->file) return;
  _png->write = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!_png->write) return;
  _png->info = png_create_info_struct(_png->write);
  if (!_png->info) return;
  // libpng reports errors by a long jump back here.
  if (setjmp(png_jmpbuf(_png->write))) return;
  png_init_io(_png->write, _png->file);
  png_set_IHDR(_png->write, _png->info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(_png->write, _png->info);
  _ok = true;
}

PngRowWriter::~PngRowWriter() {
  // Frees whatever a failed or unfinished write left; finish nulls these so nothing is freed
  // twice.
  if (_png->write) png_destroy_write_struct(&_png->write, _png->info ? &_png->info : nullptr);
  if (_png->file) std::fclose(_png->file);
}

bool PngRowWriter::writeRows(const unsigned char* rows, int count) {
  // A band that would run past the height disables the whole writer, not just this call.
  if (!_ok || _written + count > _height) return _ok = false;
  std::vector<unsigned char> row(size_t(_width) * 4);
  if (setjmp(png_jmpbuf(_png->write))) return _ok = false;
  for (int r = 0; r < count; ++r) {
    const unsigned char* in = rows + size_t(r) * row.size();
    for (size_t i = 0; i < row.size(); i += 4) {
      const unsigned alpha = in[i + 3];
      // Un-premultiplies with rounding: channel 64 at alpha 128 gives (64*255+64)/128 = 128. Alpha
      // 0 and 255 pass unchanged, and min caps channels that exceed their alpha.
      for (int c = 0; c < 3; ++c)
        row[i + c] = alpha == 255 || alpha == 0 ? in[i + c] : (unsigned char)std::min(255u, (in[i + c] * 255u + alpha / 2) / alpha);
      row[i + 3] = in[i + 3];
    }
    png_write_row(_png->write, row.data());
  }
  _written += count;
  return true;
}

bool PngRowWriter::finish() {
  if (!_ok || _written != _height) return false;
  if (setjmp(png_jmpbuf(_png->write))) return _ok = false;
  png_write_end(_png->write, nullptr);
  png_destroy_write_struct(&_png->write, &_png->info);
  _png->write = nullptr;
  _png->info = nullptr;
  // Buffered data may fail to reach the file on close, so the fclose result decides success.
  const bool closed = std::fclose(_png->file) == 0;
  _png->file = nullptr;
  return _ok = closed;
}

}  // namespace ondrel
