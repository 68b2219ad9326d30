#include "ui/PhotoPicture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "photo/PhotoExif.h"
#include "photo/RawPhoto.h"

namespace geolark {

namespace {

constexpr qint64 kHead = 128 * 1024;  // where the EXIF segment of a photo stands
constexpr int kMaxSegmentsBeforeFrame = 4096;

QMutex gRawMutex;
RawPreviewFunction gRawPreview;

RawPreviewFunction RawPreview() {
  QMutexLocker lock(&gRawMutex);
  return gRawPreview;
}

bool ReadBytes(QIODevice& device, unsigned char* out, qint64 count) {
  return device.read(reinterpret_cast<char*>(out), count) == count;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
  return (a + b - 1) / b;
}

// The memory a decode of this frame needs: the coefficient buffers of the whole image for a
// progressive (or otherwise multi-scan) frame, and the output at 1/8 scale, the least libjpeg
// reduces to.
std::int64_t DecodeBytes(int width, int height, bool wholeImageBuffers, const int* h, const int* v,
                         int components) {
  int hMax = 1, vMax = 1;
  for (int i = 0; i < components; ++i) {
    hMax = std::max(hMax, h[i]);
    vMax = std::max(vMax, v[i]);
  }
  std::int64_t bytes = CeilDiv(width, 8) * CeilDiv(height, 8) * 4;
  if (wholeImageBuffers) {
    for (int i = 0; i < components; ++i) {
      const std::int64_t w = CeilDiv(std::int64_t{width} * h[i], hMax);
      const std::int64_t hh = CeilDiv(std::int64_t{height} * v[i], vMax);
      bytes += CeilDiv(w, 8) * CeilDiv(hh, 8) * 64 * 2;
    }
  }
  return bytes;
}

QString Refusal(const JpegFrame& frame) {
  if (frame.width <= 0 || frame.height <= 0 || frame.components <= 0) {
    return QStringLiteral("the picture declares no size");
  }
  if (frame.decodeBytes > kPictureDecodeBudget) {
    return QStringLiteral("the picture declares %1 x %2 pixels; showing it would take %3 MB")
        .arg(frame.width)
        .arg(frame.height)
        .arg(frame.decodeBytes / (1024 * 1024));
  }
  return {};
}

QImage Upright(const QImage& image, int orientation) {
  switch (orientation) {
    case 2:
      return image.mirrored(true, false);
    case 3:
      return image.transformed(QTransform().rotate(180));
    case 4:
      return image.mirrored(false, true);
    case 5:
      return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
      return image.transformed(QTransform().rotate(90));
    case 7:
      return image.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8:
      return image.transformed(QTransform().rotate(270));
    default:
      return image;
  }
}

// Decodes the JPEG on `device` (positioned at its start) fitted into `box`; `orientation` is
// applied here when the reader is not to apply the picture's own.
PictureResult DecodeJpeg(QIODevice& device, QSize box, int orientation, bool ownOrientation) {
  const qint64 start = device.pos();
  const auto frame = ReadJpegFrame(device);
  if (!frame) return {{}, QStringLiteral("it is no JPEG picture")};
  if (QString why = Refusal(*frame); !why.isEmpty()) return {{}, why};
  if (!device.seek(start)) return {{}, QStringLiteral("it cannot be read again")};
  QImageReader reader(&device, "jpeg");
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
  reader.setAllocationLimit(static_cast<int>(kPictureDecodeBudget / (1024 * 1024)));
  reader.setAutoTransform(ownOrientation);
  // A picture turned on its side is fitted into the box turned likewise; the JPEG reader
  // decodes straight to a reduced size, far quicker than the whole picture.
  const QSize size(frame->width, frame->height);
  const int side = std::max(box.width(), box.height());
  if (size.width() > side || size.height() > side) {
    reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  }
  QImage image = reader.read();
  if (image.isNull())
    return {{}, QStringLiteral("it could not be decoded (%1)").arg(reader.errorString())};
  if (!ownOrientation) image = Upright(image, orientation);
  if (image.width() > box.width() || image.height() > box.height()) {
    image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return {image, {}};
}

// Opens `path` for reading only when it is a regular file, without waiting on a FIFO or device
// that stands in its place (or behind a link of that name).
bool OpenRegular(const QString& path, QFile& file, QString& problem) {
  const QByteArray local = QFile::encodeName(path);
  const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    problem = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    problem = QStringLiteral("it is no regular file");
    return false;
  }
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    problem = file.errorString();
    return false;
  }
  return true;
}

}  // namespace

std::optional<JpegFrame> ReadJpegFrame(QIODevice& device) {
  unsigned char b[4];
  if (!ReadBytes(device, b, 2) || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
  for (int segment = 0; segment < kMaxSegmentsBeforeFrame; ++segment) {
    // A marker: 0xFF (fill bytes allowed), then its code.
    if (!ReadBytes(device, b, 1) || b[0] != 0xFF) return std::nullopt;
    unsigned char code = 0xFF;
    while (code == 0xFF) {
      if (!ReadBytes(device, &code, 1)) return std::nullopt;
    }
    if (code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;  // no body
    if (code == 0xD9 || code == 0xDA) return std::nullopt;  // end or scan before any frame
    if (!ReadBytes(device, b, 2)) return std::nullopt;
    const int length = (b[0] << 8) | b[1];
    if (length < 2) return std::nullopt;
    const bool frameMarker =
        code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
    if (!frameMarker) {
      if (!device.seek(device.pos() + length - 2)) return std::nullopt;
      continue;
    }
    unsigned char f[6];
    if (length < 8 || !ReadBytes(device, f, 6)) return std::nullopt;
    JpegFrame frame;
    frame.height = (f[1] << 8) | f[2];
    frame.width = (f[3] << 8) | f[4];
    frame.components = f[5];
    if (frame.components < 1 || frame.components > 4 || length < 8 + 3 * frame.components) {
      return std::nullopt;
    }
    int h[4] = {1, 1, 1, 1}, v[4] = {1, 1, 1, 1};
    for (int i = 0; i < frame.components; ++i) {
      unsigned char c[3];
      if (!ReadBytes(device, c, 3)) return std::nullopt;
      h[i] = std::clamp(c[1] >> 4, 1, 4);
      v[i] = std::clamp(c[1] & 15, 1, 4);
    }
    // Baseline and extended sequential frames (C0, C1, and the arithmetic C9) decode row by
    // row; every other kind buffers the whole image.
    frame.progressive = !(code == 0xC0 || code == 0xC1 || code == 0xC9);
    frame.decodeBytes =
        DecodeBytes(frame.width, frame.height, frame.progressive, h, v, frame.components);
    return frame;
  }
  return std::nullopt;
}

PictureResult DecodeJpegPicture(const QByteArray& bytes, QSize box, int orientation) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return DecodeJpeg(buffer, box, orientation, false);
}

PictureResult ReadPhotoPicture(const QString& path, QSize box, bool preferExifThumbnail) {
  const QString name = QFileInfo(path).fileName();
  if (IsRawFileName(name)) {
    const RawPreviewFunction preview = RawPreview();
    struct stat st {};
    if (!preview) return {{}, QStringLiteral("raw files are not read")};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
      return {{}, QStringLiteral("it is no regular file")};
    }
    std::optional<std::string> jpeg;
    try {
      jpeg = preview(QFile::encodeName(path).toStdString());
    } catch (const std::exception& e) {
      return {{}, QString::fromStdString(e.what())};
    }
    if (!jpeg) return {{}, QStringLiteral("the raw file holds no preview")};
    const std::string_view head(jpeg->data(), std::min<std::size_t>(jpeg->size(), kHead));
    return DecodeJpegPicture(QByteArray::fromStdString(*jpeg), box, ExifOrientation(head));
  }
  QFile file;
  QString problem;
  if (!OpenRegular(path, file, problem)) return {{}, problem};
  const QByteArray head = file.read(kHead);
  const std::string_view headView(head.constData(), static_cast<std::size_t>(head.size()));
  if (preferExifThumbnail) {
    // The small picture a camera stores in the EXIF segment decodes in a fraction of the time
    // of the photo itself; it is stored as the sensor saw it, like the photo.
    const std::string_view thumb = ExifThumbnail(headView);
    if (!thumb.empty()) {
      PictureResult small =
          DecodeJpegPicture(QByteArray(thumb.data(), static_cast<qsizetype>(thumb.size())), box,
                            ExifOrientation(headView));
      if (!small.image.isNull()) return small;
    }
  }
  if (!file.seek(0)) return {{}, file.errorString()};
  return DecodeJpeg(file, box, 1, true);
}

bool IsRawFileName(const QString& fileName) {
  return IsRawPhotoName(QFile::encodeName(fileName).toStdString()) && RawPreview();
}

bool IsPhotoFileName(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix();
  return suffix.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0 ||
         suffix.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0 || IsRawFileName(fileName);
}

void SetRawPreviewSource(RawPreviewFunction source) {
  QMutexLocker lock(&gRawMutex);
  gRawPreview = std::move(source);
}

QImage PicturePlaceholder(int side) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(QColor(225, 225, 225));
  QPainter p(&image);
  p.setPen(QPen(QColor(150, 150, 150), 2));
  const int m = side / 4;
  p.drawLine(m, m, side - m, side - m);
  p.drawLine(side - m, m, m, side - m);
  return image;
}

}  // namespace geolark
