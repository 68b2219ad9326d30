// Photo folders handed to the photo column by someone else: files that are no JPEG (an SVG that
// names itself, also named .jpg), FIFOs and links to them, pictures that declare enormous sizes,
// names that are not UTF-8, and folders of many photos. Nothing may hang, crash or fill the
// memory; nothing is dropped without a word; thumbnails stand upright.
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest/QTest>

#include "WindowFixture.h"
#include "ui/PhotoPanel.h"
#include "ui/PhotoPicture.h"
#include "ui/ThumbnailView.h"

using namespace geolark;
using namespace geolark::test;

namespace {

QByteArray Jpeg(QSize size, QColor colour = QColor(200, 30, 30), bool progressive = false) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setProgressiveScanWrite(progressive);
  writer.write(image);
  return bytes;
}

// An EXIF segment whose IFD0 holds only the Orientation, put after the start-of-image marker.
QByteArray WithOrientation(QByteArray jpeg, int orientation) {
  QByteArray tiff("II*\0\x08\0\0\0", 8);
  tiff += QByteArray("\x01\0", 2);                    // one entry
  tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);  // 0x0112 SHORT 1
  tiff += QByteArray(1, static_cast<char>(orientation)) + QByteArray(3, '\0');
  tiff += QByteArray(4, '\0');  // no next IFD
  const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
  const int length = static_cast<int>(body.size()) + 2;
  QByteArray app1("\xFF\xE1", 2);
  app1 += static_cast<char>(length >> 8);
  app1 += static_cast<char>(length & 0xFF);
  jpeg.insert(2, app1 + body);
  return jpeg;
}

// A JPEG of a few bytes whose frame declares `side` x `side` pixels in three components; frame
// kind C0 (baseline) or C2 (progressive).
QByteArray DeclaredJpeg(int side, unsigned char kind) {
  QByteArray b("\xFF\xD8\xFF", 3);
  b += static_cast<char>(kind);
  b += QByteArray("\x00\x11\x08", 3);
  b += static_cast<char>(side >> 8);
  b += static_cast<char>(side & 0xFF);
  b += static_cast<char>(side >> 8);
  b += static_cast<char>(side & 0xFF);
  b += QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  b += QByteArray(1200, '\x55');
  b += QByteArray("\xFF\xD9", 2);
  return b;
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// An SVG that uses itself: a renderer that follows the reference recurses without end.
const QByteArray kSelfSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
    "<image xlink:href='self.jpg' width='10' height='10'/></svg>";

}  // namespace

class ThumbnailTest : public QObject {
  Q_OBJECT

 private slots:
  void onlyRegularJpegFilesAreDecoded_data();
  void onlyRegularJpegFilesAreDecoded();
  void picturesStandUprightByTheirOrientation();
  void hostileFolderIsListedShownAndReported();
  void onlyThumbnailsInViewAreDecodedAndTheCacheIsBounded();
};

void ThumbnailTest::onlyRegularJpegFilesAreDecoded_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QSize>("expected");   // invalid: refused
  QTest::addColumn<QString>("problem");  // in the reason given
  const QSize fitted = QSize(800, 600).scaled(93, 93, Qt::KeepAspectRatio);
  QTest::newRow("photo") << "jpeg" << fitted << "";
  QTest::newRow("progressive photo") << "progressive" << fitted << "";
  QTest::newRow("svg named .jpg") << "svg" << QSize() << "no JPEG";
  QTest::newRow("png named .jpg") << "png" << QSize() << "no JPEG";
  QTest::newRow("fifo") << "fifo" << QSize() << "no regular file";
  QTest::newRow("link to a fifo") << "fifo-link" << QSize() << "no regular file";
  QTest::newRow("folder") << "folder" << QSize() << "no regular file";
  QTest::newRow("progressive 24000 x 24000") << "declared-c2-24000" << QSize() << "24000 x 24000";
  QTest::newRow("progressive 46000 x 46000") << "declared-c2-46000" << QSize() << "46000 x 46000";
  QTest::newRow("missing") << "missing" << QSize() << "No such file";
}

void ThumbnailTest::onlyRegularJpegFilesAreDecoded() {
  QFETCH(QString, kind);
  QFETCH(QSize, expected);
  QFETCH(QString, problem);
  QTemporaryDir dir;
  const QString path = dir.filePath("self.jpg");
  const QByteArray local = QFile::encodeName(path);
  if (kind == "jpeg") Write(path, Jpeg({800, 600}));
  if (kind == "progressive") Write(path, Jpeg({800, 600}, Qt::red, true));
  if (kind == "svg") Write(path, kSelfSvg);
  if (kind == "png") QImage(20, 10, QImage::Format_RGB32).save(path, "PNG");
  if (kind == "fifo") QCOMPARE(::mkfifo(local.constData(), 0600), 0);
  if (kind == "fifo-link") {
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    QVERIFY(QFile::link(dir.filePath("pipe"), path));
  }
  if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir("self.jpg"));
  if (kind.startsWith("declared")) Write(path, DeclaredJpeg(kind.section('-', 2).toInt(), 0xC2));

  for (const bool preferExifThumbnail : {true, false}) {
    const PictureResult r = ReadPhotoPicture(path, QSize(93, 93), preferExifThumbnail);
    if (expected.isValid()) {
      QCOMPARE(r.image.size(), expected);
    } else {
      QVERIFY(r.image.isNull());
      QVERIFY2(r.problem.contains(problem), qPrintable(r.problem));
    }
  }
  // The frame header says what a decode would cost before anything is decoded.
  if (kind == "declared-c2-24000") {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const auto frame = ReadJpegFrame(f);
    QVERIFY(frame && frame->progressive);
    QVERIFY(frame->decodeBytes > 1'500'000'000LL);
  }
}

// A camera that stood on its side writes the picture as the sensor saw it and says so in the
// Orientation tag: thumbnails (from the photo or from its EXIF thumbnail) stand upright.
void ThumbnailTest::picturesStandUprightByTheirOrientation() {
  QTemporaryDir dir;
  // Left half red, right half blue: after a quarter turn clockwise (orientation 6) the top is
  // red and the bottom blue.
  QImage sideways(200, 100, QImage::Format_RGB32);
  sideways.fill(Qt::blue);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) sideways.setPixelColor(x, y, Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  sideways.save(&buffer, "JPEG", 95);
  Write(dir.filePath("turned.jpg"), WithOrientation(bytes, 6));

  const QImage photo = ReadPhotoPicture(dir.filePath("turned.jpg"), QSize(93, 93), true).image;
  const QSize portrait = QSize(100, 200).scaled(93, 93, Qt::KeepAspectRatio);
  const QSize landscape = portrait.transposed();
  QCOMPARE(photo.size(), portrait);
  QVERIFY(photo.pixelColor(23, 10).red() > 150);
  QVERIFY(photo.pixelColor(23, 83).blue() > 150);

  // The EXIF thumbnail's path: the orientation of the photo is applied to the small picture.
  struct Case {
    int orientation;
    QSize size;
    QPoint red;  // a point that must be red
  };
  const Case cases[] = {{1, landscape, {10, 23}},
                        {3, landscape, {83, 23}},
                        {6, portrait, {23, 10}},
                        {8, portrait, {23, 83}},
                        {2, landscape, {83, 23}}};
  for (const Case& c : cases) {
    const QImage small = DecodeJpegPicture(bytes, QSize(93, 93), c.orientation).image;
    QCOMPARE(small.size(), c.size);
    QVERIFY2(small.pixelColor(c.red).red() > 150, qPrintable(QString::number(c.orientation)));
  }
}

void ThumbnailTest::hostileFolderIsListedShownAndReported() {
  WindowFixture f;
  TPhotoPanel& p = *f.frmMain->Photos;
  QTemporaryDir photos;
  const auto at = [&](const char* name) { return photos.filePath(QString::fromUtf8(name)); };
  Write(at("a.jpg"), Jpeg({80, 60}));
  Write(at("<img src=x>.jpg"), Jpeg({80, 60}));
  Write(at("b.JPG"), Jpeg({80, 60}, Qt::blue));
  Write(at("self.jpg"), kSelfSvg);
  Write(at("drawing.svg"), kSelfSvg);
  Write(at("huge.jpg"), DeclaredJpeg(24000, 0xC2));
  QVERIFY(QFile::link(at("a.jpg"), at("c-link.jpg")));
  QCOMPARE(::mkfifo(QFile::encodeName(at("fifo.jpg")).constData(), 0600), 0);
  QVERIFY(QFile::link(at("fifo.jpg"), at("fifo-link.jpg")));
  // A name in Latin-1, not UTF-8.
  const QByteArray latin1 = QFile::encodeName(photos.path()) + "/caf\xE9.jpg";
  {
    FILE* out = std::fopen(latin1.constData(), "wb");
    QVERIFY(out);
    const QByteArray jpeg = Jpeg({80, 60});
    std::fwrite(jpeg.constData(), 1, static_cast<std::size_t>(jpeg.size()), out);
    std::fclose(out);
  }

  f.dialogs.shown.clear();
  f.dialogs.files.push_back(at("b.JPG"));
  QElapsedTimer timer;
  timer.start();
  p.ButtonOpenPhoto->click();

  // JPEG names of regular files only, in name order; the FIFO and its link are none.
  QStringList names;
  for (const QString& file : p.ImageEnMView1->Model()->Files()) names << QFileInfo(file).fileName();
  QCOMPARE(names, (QStringList{"<img src=x>.jpg", "a.jpg", "b.JPG", "c-link.jpg", "huge.jpg",
                               "self.jpg"}));
  // A name that looks like markup is shown as it is, in the tool tip too.
  const QModelIndex markup = p.ImageEnMView1->Model()->index(0);
  QCOMPARE(markup.data(Qt::DisplayRole).toString(), QString("<img src=x>.jpg"));
  QVERIFY(!markup.data(Qt::ToolTipRole).toString().contains("<img"));
  // The name that is not UTF-8 is reported, not dropped without a word.
  QCOMPARE(f.dialogs.Kinds(), (QStringList{"open", "message"}));
  QVERIFY2(f.dialogs.shown[1].text.contains(QStringLiteral("caf")) &&
               f.dialogs.shown[1].text.startsWith("1 photo"),
           qPrintable(f.dialogs.shown[1].text));
  // The picked photo is the selected, current and focused thumbnail.
  QCOMPARE(p.ImageEnMView1->SelectedImage(), 2);
  QCOMPARE(p.ImageEnMView1->currentIndex().row(), 2);
  QCOMPARE(p.PreviewFile(), at("b.JPG"));
  QCOMPARE(f.frmMain->focusWidget(), p.ImageEnMView1);

  // Every thumbnail comes: a picture, or the placeholder for those refused.
  QTRY_COMPARE_WITH_TIMEOUT(p.ImageEnMView1->Model()->Decoded(), 6, 20000);
  const QImage placeholder = PicturePlaceholder(TThumbnailModel::kThumbSize);
  auto picture = [&](int row) {
    return p.ImageEnMView1->Model()
        ->data(p.ImageEnMView1->Model()->index(row), Qt::DecorationRole)
        .value<QImage>();
  };
  QCOMPARE(picture(1).size(), QSize(80, 60));
  QCOMPARE(picture(3).size(), QSize(80, 60));  // through the link
  QCOMPARE(picture(4), placeholder);
  QCOMPARE(picture(5), placeholder);
  // Selecting the refused ones leaves the preview empty.
  for (int row : {4, 5}) {
    p.ImageEnMView1ImageSelect(row);
    QCOMPARE(p.PreviewFile(), QString());
  }
  QVERIFY2(timer.elapsed() < 15000, "the hostile folder took too long");
}

void ThumbnailTest::onlyThumbnailsInViewAreDecodedAndTheCacheIsBounded() {
  WindowFixture f;
  TThumbnailView* view = f.frmMain->Photos->ImageEnMView1;
  QTemporaryDir photos;
  const QByteArray jpeg = Jpeg({40, 30});
  const int count = TThumbnailModel::kCacheSize + 200;
  for (int i = 0; i < count; ++i) {
    Write(photos.filePath(QStringLiteral("p%1.jpg").arg(i, 5, 10, QChar('0'))), jpeg);
  }
  view->FillFromFolder(photos.path());
  QCOMPARE(view->ImageCount(), count);
  // Those in view come; the rest are not decoded.
  QTRY_VERIFY_WITH_TIMEOUT(view->Model()->Decoded() > 0, 10000);
  QTest::qWait(300);
  QVERIFY2(view->Model()->Decoded() < 100, qPrintable(QString::number(view->Model()->Decoded())));

  // Asked for all of them, the cache holds no more than its bound.
  view->Model()->Wanted = {};
  for (int i = 0; i < count; ++i) view->Model()->Request(i);
  QTRY_COMPARE_WITH_TIMEOUT(view->Model()->Decoded(), count, 60000);
  QCOMPARE(view->Model()->Cached(), TThumbnailModel::kCacheSize);
  // A picture that left the cache is decoded again when it is shown again.
  const QModelIndex first = view->Model()->index(0);
  QVERIFY(view->Model()->data(first, Qt::DecorationRole).value<QImage>().isNull());
  QTRY_VERIFY_WITH_TIMEOUT(!view->Model()->data(first, Qt::DecorationRole).value<QImage>().isNull(),
                           10000);
}

QTEST_MAIN(ThumbnailTest)
#include "ThumbnailTest.moc"
