// A PNG file is its signature and chunks (length, tag, data, CRC of tag and data); the picture
// is one IDAT chunk holding the zlib stream of every row preceded by its filter byte.
#include "PngEncoder.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include <zlib.h>

namespace tellurix {

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

namespace {

const int kCompressionLevel = 1;
const unsigned char kFilterSub = 1;  // each byte minus the one a pixel before: runs become zeros

void putBigEndian(std::vector<unsigned char> &out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back((value >> shift) & 0xff);
}

// Appends a chunk whose data the caller has already placed after an 8-byte gap at `start`.
void closeChunk(std::vector<unsigned char> &out, std::size_t start, const char tag[4]) {
  const std::uint32_t length = static_cast<std::uint32_t>(out.size() - start - 8);
  for (int i = 0; i < 4; ++i) {
    out[start + i] = (length >> (24 - 8 * i)) & 0xff;
    out[start + 4 + i] = static_cast<unsigned char>(tag[i]);
  }
  const uLong crc = crc32(crc32(0, nullptr, 0), out.data() + start + 4, length + 4);
  putBigEndian(out, static_cast<std::uint32_t>(crc));
}

std::size_t openChunk(std::vector<unsigned char> &out) {
  const std::size_t start = out.size();
  out.resize(start + 8);
  return start;
}

// Compresses the filtered rows straight into out, growing it as zlib asks.
void appendImageData(std::vector<unsigned char> &out, const unsigned char *rgb, int width,
                     int height, bool bottomUp) {
  z_stream stream{};
  if (deflateInit(&stream, kCompressionLevel) != Z_OK) throw std::bad_alloc();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  std::vector<unsigned char> row(rowBytes + 1);
  row[0] = kFilterSub;
  out.reserve(out.size() + deflateBound(&stream, (rowBytes + 1) * height) + 64);
  for (int y = 0; y < height; ++y) {
    const unsigned char *source = rgb + rowBytes * (bottomUp ? height - 1 - y : y);
    for (std::size_t i = 0; i < rowBytes; ++i)
      row[i + 1] = static_cast<unsigned char>(source[i] - (i >= 3 ? source[i - 3] : 0));
    stream.next_in = row.data();
    stream.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    int status = Z_OK;
    do {
      if (out.capacity() - out.size() < 4096) out.reserve(out.capacity() * 2);
      const std::size_t used = out.size();
      out.resize(out.capacity());
      stream.next_out = out.data() + used;
      stream.avail_out = static_cast<uInt>(out.size() - used);
      status = deflate(&stream, flush);
      out.resize(out.size() - stream.avail_out);
    } while (status == Z_OK && (stream.avail_in > 0 || flush == Z_FINISH));
    if (status == Z_STREAM_ERROR || (flush == Z_FINISH && status != Z_STREAM_END)) {
      deflateEnd(&stream);
      throw std::runtime_error("zlib could not compress the picture");
    }
  }
  deflateEnd(&stream);
}

} // namespace

std::vector<unsigned char> encodePng(const unsigned char *rgb, int width, int height,
                                     bool bottomUp) {
  if (width < 1 || height < 1) throw std::invalid_argument("a PNG has at least one pixel");
  std::vector<unsigned char> out(kPngSignature, kPngSignature + 8);
  std::size_t chunk = openChunk(out);
  putBigEndian(out, static_cast<std::uint32_t>(width));
  putBigEndian(out, static_cast<std::uint32_t>(height));
  const unsigned char header[] = {8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, filters, no interlace
  out.insert(out.end(), header, header + sizeof header);
  closeChunk(out, chunk, "IHDR");
  chunk = openChunk(out);
  appendImageData(out, rgb, width, height, bottomUp);
  closeChunk(out, chunk, "IDAT");
  chunk = openChunk(out);
  closeChunk(out, chunk, "IEND");
  return out;
}

} // namespace tellurix
