// Pictures of photos for the thumbnails and the preview, read so that no file can hang, crash or
// exhaust the window: only regular files, opened without waiting (a FIFO or device never blocks),
// only JPEG (through the JPEG reader alone: no other image plugin, nothing that follows
// references to other files), and only when the decode fits a memory budget worked out from the
// frame header before anything is decoded.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QIODevice;

namespace geolark {

// What decoding one picture may cost: libjpeg holds every coefficient of a progressive JPEG in
// memory whatever the size asked for (24000 x 24000 pixels declared in 1 KB of file: 3.4 GB).
inline constexpr std::int64_t kPictureDecodeBudget = 256LL * 1024 * 1024;

struct JpegFrame {
  int width = 0;
  int height = 0;
  int components = 0;
  bool progressive = false;      // or any frame kind decoded with whole-image buffers
  std::int64_t decodeBytes = 0;  // memory the decode needs, reduced to 1/8 scale at best
};

// The frame header of the JPEG that `device` holds from its current position: its segments are
// walked (seeking over their bodies) to the first start-of-frame. nullopt when the bytes are no
// JPEG or end before a frame.
std::optional<JpegFrame> ReadJpegFrame(QIODevice& device);

// Why a picture is not shown; empty when it was.
struct PictureResult {
  QImage image;
  QString problem;
};

// JPEG bytes (a photo's EXIF thumbnail, a raw file's preview) fitted into `box`, turned upright
// by the EXIF `orientation` (1..8).
PictureResult DecodeJpegPicture(const QByteArray& bytes, QSize box, int orientation);

// The picture of a photo file fitted into `box` (never enlarged beyond its own size), upright by
// its EXIF orientation. With `preferExifThumbnail` the small picture of the EXIF segment is used
// when there is one. Raw files give their embedded JPEG preview (RawPreviewSource).
PictureResult ReadPhotoPicture(const QString& path, QSize box, bool preferExifThumbnail);

// The files the photo panel lists and shows: JPEG by their extension, and raw files while a raw
// preview source is set.
bool IsPhotoFileName(const QString& fileName);
bool IsRawFileName(const QString& fileName);

// The embedded JPEG preview of a raw file (set once the raw reader is there); nullopt when the
// file has none. Empty: raw files are neither listed nor shown.
using RawPreviewFunction = std::function<std::optional<std::string>(const std::string& path)>;
void SetRawPreviewSource(RawPreviewFunction source);

// A picture for a photo that cannot be shown: a grey square with a cross, `side` pixels.
QImage PicturePlaceholder(int side);

}  // namespace geolark
