// A PNG file written a band of rows at a time, so a picture larger than memory should hold at
// once never sits in it whole: straight RGBA, 8 bits a channel, rows top down.
#pragma once

#include <QString>

#include <cstdio>
#include <memory>

namespace ondrel {

class PngRowWriter {
public:
  // Opens fileName for a picture of width by height; ok() says whether it could.
  PngRowWriter(const QString& fileName, int width, int height);
  ~PngRowWriter();
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;

  bool ok() const { return _ok; }
  // Writes count rows of premultiplied RGBA (width * 4 bytes each, top row first), taken back to
  // straight alpha; false once anything failed.
  bool writeRows(const unsigned char* rows, int count);
  // Writes the end of the file and closes it: true when the whole picture is in it.
  bool finish();

private:
  struct Png;
  std::unique_ptr<Png> _png;
  int _width;
  int _height;
  int _written{};
  bool _ok{};
};

}  // namespace ondrel
