#include "ui/jpegimage.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
// decoder instead of letting the library end the process.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (a stream cut short, which libjpeg would fill with grey) count as failures: a damaged
// picture is reported, not shown half grey.
void OnJpegWarning(j_common_ptr info, int level) {
  if (level < 0) OnJpegError(info);
}

// Decoded pixels: rows of width * channels bytes (1 grey, 3 RGB), owned by the caller (free).
struct RawPicture {
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  int channels = 0;
};

// The decoding proper. The error jump may leave it at any library call, so it holds no object
// with a destructor; the pixels live in memory the caller frees.
bool DecodeRaw(const unsigned char* data, unsigned long size, RawPicture* out, char* message) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  err.mgr.emit_message = OnJpegWarning;
  if (setjmp(err.jump) != 0) {
    std::memcpy(message, err.message, sizeof err.message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, size);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  out->width = static_cast<int>(info.output_width);
  out->height = static_cast<int>(info.output_height);
  out->channels = info.output_components;
  const size_t stride = static_cast<size_t>(out->width) * static_cast<size_t>(out->channels);
  out->pixels = static_cast<unsigned char*>(std::malloc(stride * out->height));
  if (out->pixels == nullptr) {
    std::strcpy(message, "out of memory");
    jpeg_destroy_decompress(&info);
    return false;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out->pixels + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

QImage ToImage(const RawPicture& raw) {
  QImage image(raw.width, raw.height, QImage::Format_RGB32);
  if (image.isNull()) return image;
  for (int y = 0; y < raw.height; ++y) {
    const unsigned char* px = raw.pixels + static_cast<size_t>(y) * raw.width * raw.channels;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < raw.width; ++x, px += raw.channels) {
      line[x] = raw.channels == 1 ? qRgb(px[0], px[0], px[0]) : qRgb(px[0], px[1], px[2]);
    }
  }
  return image;
}

}  // namespace

QImage DecodeJpeg(const QByteArray& data, QString* error) {
  RawPicture raw;
  char message[JMSG_LENGTH_MAX] = {};
  const bool ok = DecodeRaw(reinterpret_cast<const unsigned char*>(data.constData()),
                            static_cast<unsigned long>(data.size()), &raw, message);
  QImage image = ok ? ToImage(raw) : QImage();
  std::free(raw.pixels);
  if (image.isNull() && error != nullptr) {
    *error = ok ? QStringLiteral("out of memory") : QString::fromLatin1(message);
  }
  return image;
}

QImage LoadJpeg(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error != nullptr) *error = file.errorString();
    return QImage();
  }
  return DecodeJpeg(file.readAll(), error);
}
