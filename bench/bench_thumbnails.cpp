// Thumbnails of a large photo folder: how soon the list stands, how soon the first and the
// hundredth picture appear, when all are in, and the longest the window thread went without
// handling an event meanwhile.
//
//   build/bench/bench_thumbnails [PHOTOS] [WIDTH] [FOLDER]
//
// The folder is filled with PHOTOS copies of one WIDTH x 3/4 WIDTH camera-like JPEG (default
// 1000 photos of 4000 x 3000 pixels); the run is made once with a 160 x 120 EXIF thumbnail in
// every photo (as cameras write them) and once without, where each photo itself is decoded.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <string>

#include "ui/ThumbnailView.h"

namespace {

QByteArray Jpeg(const QImage& image, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", quality);
  return bytes;
}

// A picture with some detail, so that it decodes like a photo rather than a flat colour.
QImage Scene(int width) {
  QImage image(width, width * 3 / 4, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, image.height());
  sky.setColorAt(0, QColor(90, 150, 230));
  sky.setColorAt(1, QColor(230, 200, 120));
  p.fillRect(image.rect(), sky);
  for (int i = 0; i < 400; ++i) {
    p.setPen(QColor::fromHsv((i * 37) % 360, 200, 200));
    p.drawEllipse((i * 7919) % width, (i * 104729) % image.height(), 40 + i % 200, 30 + i % 150);
  }
  return image;
}

std::string WithExif(const QByteArray& jpeg, const QByteArray& thumbnail) {
  auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()),
                                         static_cast<long>(jpeg.size()));
  image->readMetadata();
  Exiv2::ExifData& exif = image->exifData();
  exif["Exif.Image.Make"] = "Bench";
  exif["Exif.Photo.DateTimeOriginal"] = "2009:07:14 10:00:00";
  if (!thumbnail.isEmpty()) {
    Exiv2::ExifThumb thumb(exif);
    thumb.setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()),
                           static_cast<long>(thumbnail.size()));
  }
  image->writeMetadata();
  Exiv2::BasicIo& io = image->io();
  io.seek(0, Exiv2::BasicIo::beg);
  const auto data = io.read(static_cast<long>(io.size()));
  return std::string(reinterpret_cast<const char*>(data.pData_),
                     static_cast<std::size_t>(data.size_));
}

void Fill(const QString& folder, const std::string& photo, int count) {
  namespace fs = std::filesystem;
  fs::create_directories(folder.toStdString());
  const fs::path first = fs::path(folder.toStdString()) / "IMG_0000.JPG";
  {
    std::FILE* f = std::fopen(first.c_str(), "wb");
    std::fwrite(photo.data(), 1, photo.size(), f);
    std::fclose(f);
  }
  for (int i = 1; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
    fs::copy_file(first, fs::path(folder.toStdString()) / name,
                  fs::copy_options::overwrite_existing);
  }
}

void Run(const char* label, const QString& folder, int count) {
  geolark::TThumbnailView view(nullptr);
  view.resize(300, 480);
  view.show();
  QElapsedTimer clock;
  qint64 listed = -1, first = -1, hundredth = -1, all = -1;
  qint64 lastTick = 0, longestGap = 0;
  QEventLoop loop;
  view.Model()->ThumbnailReady = [&](int) {
    const int decoded = view.Model()->Decoded();
    if (decoded == 1) first = clock.elapsed();
    if (decoded == std::min(100, count)) hundredth = clock.elapsed();
    if (decoded == count) {
      all = clock.elapsed();
      loop.quit();
    }
  };
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longestGap = std::max(longestGap, now - lastTick);
    lastTick = now;
  });
  clock.start();
  ticker.start();
  view.FillFromFolder(folder);
  listed = clock.elapsed();
  QTimer::singleShot(600000, &loop, &QEventLoop::quit);
  loop.exec();
  std::printf(
      "%-28s %5d photos: list %4lld ms, first %4lld ms, 100th %5lld ms, all %6lld ms, "
      "longest wait of the window thread %lld ms\n",
      label, view.ImageCount(), listed, first, hundredth, all, longestGap);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int width = argc > 2 ? std::atoi(argv[2]) : 4000;
  QTemporaryDir scratch;
  const QString base = argc > 3 ? QString::fromLocal8Bit(argv[3]) : scratch.path();

  const QImage scene = Scene(width);
  const QByteArray photo = Jpeg(scene, 90);
  const QByteArray thumb =
      Jpeg(scene.scaled(160, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation), 80);
  std::printf("photo %d x %d, %lld KiB; %d cores\n", scene.width(), scene.height(),
              static_cast<long long>(photo.size() / 1024), QThread::idealThreadCount());
  const QString withThumb = base + "/with-exif-thumbnail";
  const QString without = base + "/without-thumbnail";
  Fill(withThumb, WithExif(photo, thumb), count);
  Fill(without, WithExif(photo, QByteArray()), count);
  // Both folders are read once so that both runs find them in the page cache.
  for (const QString& folder : {withThumb, without}) {
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
      QFile f(folder + '/' + name);
      if (f.open(QIODevice::ReadOnly)) f.readAll();
    }
  }
  Run("EXIF thumbnails", withThumb, count);
  Run("no EXIF thumbnail (decoded)", without, count);
  return 0;
}
