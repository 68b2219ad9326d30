// The photo column driven through its real handlers: the folder dialog, thumbnails, the labels,
// the automatic pass with its progress dialog and Cancel, single and manual mapping, the two
// deletions, the fuchsia rows and the grid click that finds a photo.
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <algorithm>

#include "WindowFixture.h"
#include "photo/PhotoExif.h"
#include "photo/PhotoFixtures.h"
#include "photo/PhotoPlacement.h"
#include "store/DataModuleGeolark.h"
#include "store/DateTime.h"
#include "ui/LogGrid.h"
#include "ui/PhotoPanel.h"
#include "ui/ThumbnailView.h"

using namespace geolark;
using namespace geolark::test;

namespace {

// A photo file with its capture time (and an EXIF thumbnail) in `folder`.
QString WritePhoto(const QString& folder, const QString& name, const std::string& time,
                   bool gps = false) {
  PhotoSpec photo;
  photo.dateTimeOriginal = time;
  photo.gps = gps;
  const QString path = folder + '/' + name;
  WriteBytes(path.toStdString(), MakePhoto(photo));
  return path;
}

// A JPEG of `size` in one colour, with or without the EXIF segment (whose thumbnail is the small
// gradient picture of the fixtures).
std::string ColourJpeg(QSize size, bool withExif, bool bigEndian = false) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(200, 30, 30));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 80);
  std::string jpeg = bytes.toStdString();
  PhotoSpec photo;
  photo.bigEndian = bigEndian;
  if (withExif) jpeg.insert(2, ExifSegment(photo));
  return jpeg;
}

QString FileName(TdmGeolark& dm, std::size_t row) {
  const auto& log = dm.CDSGeolark;
  return QString::fromStdString(log.TextsOf(log.ViewRecord(row)).filename);
}

QString Time(TdmGeolark& dm, std::size_t row) {
  return QString::fromStdString(FormatNavDateTime(dm.CDSGeolark.ViewRecord(row).dateTime));
}

QString CurrentTime(TdmGeolark& dm) {
  return QString::fromStdString(FormatNavDateTime(dm.CDSGeolark.Current().dateTime));
}

// The rows of the photo report ("name: what happened") when one is open, for whileOpen.
QStringList ReportRows(const ScriptedDialogs::Shown& shown) {
  QStringList rows;
  auto* list = shown.dialog ? shown.dialog->findChild<QTreeWidget*>("PhotoReportList") : nullptr;
  if (!list) return rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    rows << list->topLevelItem(i)->text(0) + ": " + list->topLevelItem(i)->text(1);
  }
  return rows;
}

void WaitForThumbnails(TThumbnailView* view) {
  QTRY_COMPARE_WITH_TIMEOUT(view->Model()->Decoded(), view->ImageCount(), 10000);
}

}  // namespace

class PhotoPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void thumbnailsPreferTheExifThumbnail();
  void openFolderFillsTheThumbnails();
  void selectingAThumbnailShowsItsExifAndMovesTheGrid();
  void automaticPassPlacesPhotosAndReleasesTheWindow();
  void cancelStopsThePassAfterThePhotoInHand();
  void passFailureIsShownAndTheWindowReleased();
  void manualAndSingleMapping();
  void mappingThatCannotTagSaysWhy();
  void deletions();
  void photoRowsAreFuchsia();
  void gridClickFindsThePhoto();
  void rawFilesAreListedShownAndMapped();
  void clockOffsetTypedTakenAndStored();
};

void PhotoPanelTest::thumbnailsPreferTheExifThumbnail() {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    QSize expected;  // invalid: no picture
  };
  const std::string withThumb = ColourJpeg({800, 600}, true);
  // An IFD1 whose thumbnail lies past the segment's end: the photo itself is decoded.
  std::string badThumb = withThumb;
  const auto at = badThumb.find(std::string("\x01\x02\x04\x00", 4));  // JPEGInterchangeFormat
  QVERIFY(at != std::string::npos);
  badThumb[at + 8] = '\x7F';
  badThumb[at + 9] = '\x7F';
  const Case cases[] = {
      {"exif thumbnail", withThumb, QSize(64, 48)},  // the small picture, not the photo reduced
      {"big-endian exif thumbnail", ColourJpeg({800, 600}, true, true), QSize(64, 48)},
      {"no exif", ColourJpeg({800, 600}, false),
       QSize(800, 600).scaled(93, 93, Qt::KeepAspectRatio)},
      {"thumbnail out of bounds", badThumb, QSize(800, 600).scaled(93, 93, Qt::KeepAspectRatio)},
      {"portrait", ColourJpeg({300, 600}, false),
       QSize(300, 600).scaled(93, 93, Qt::KeepAspectRatio)},
      {"not an image", "this is not a picture", QSize()},
  };
  for (const Case& c : cases) {
    const QString path = dir.filePath("photo.jpg");
    WriteBytes(path.toStdString(), c.bytes);
    const QImage image = TThumbnailModel::DecodeThumbnail(path);
    QVERIFY2(c.expected.isValid() ? image.size() == c.expected : image.isNull(), c.name);
  }
  // The small picture really is the EXIF one (the photo is red, the thumbnail blue).
  WriteBytes(dir.filePath("photo.jpg").toStdString(), withThumb);
  const QColor centre =
      TThumbnailModel::DecodeThumbnail(dir.filePath("photo.jpg")).pixelColor(32, 24);
  QVERIFY(centre.blue() > centre.red());
}

void PhotoPanelTest::openFolderFillsTheThumbnails() {
  WindowFixture f;
  TPhotoPanel& p = *f.frmMain->Photos;
  QTemporaryDir photos;
  WritePhoto(photos.path(), "b.jpg", "2009:07:14 10:15:30");
  WritePhoto(photos.path(), "A.JPG", "2009:07:14 10:15:40");
  QImage(20, 10, QImage::Format_RGB32).save(photos.filePath("c.png"));
  WriteBytes(photos.filePath("notes.txt").toStdString(), "text");

  // Before any folder the automatic mapping asks for one; Cancel changes nothing but the labels.
  p.LabelPhotoDatetime->setText("old");
  f.dialogs.files.push_back("");
  p.ButtonPhotoMapping->click();
  QCOMPARE(f.dialogs.Kinds(), QStringList{"open"});
  QCOMPARE(p.LabelPhotoDatetime->text(), QString());
  QCOMPARE(p.ImageEnMView1->ImageCount(), 0);

  f.dialogs.files.push_back(photos.filePath("b.jpg"));
  p.ButtonOpenPhoto->click();
  // Only the photos the panel reads (JPEG) are listed.
  QCOMPARE(p.ImageEnMView1->ImageCount(), 2);
  QCOMPARE(p.ImageEnMView1->ImageFileName(0), photos.filePath("A.JPG"));
  QCOMPARE(p.ImageEnMView1->ImageFileName(1), photos.filePath("b.jpg"));
  QCOMPARE(p.ImageEnMView1->ImageFileName(2), QString());
  // The picked photo's thumbnail is the selected one.
  QCOMPARE(p.ImageEnMView1->SelectedImage(), 1);
  // The preview shows the file picked in the dialog, not thumbnail 0.
  QCOMPARE(p.PreviewFile(), photos.filePath("b.jpg"));
  QCOMPARE(p.LabelPhotoDatetime->text(), QString("Date Time: "));
  QCOMPARE(p.LabelLongitude->text(), QString("Longitude: "));
  QCOMPARE(p.LabelLatitude->text(), QString("Latitude: "));
  WaitForThumbnails(p.ImageEnMView1);
  QCOMPARE(p.ImageEnMView1->Model()->data(p.ImageEnMView1->Model()->index(1), Qt::DisplayRole),
           QVariant("b.jpg"));

  // Out-of-range selections are ignored; Cancel keeps the thumbnails.
  p.ImageEnMView1->SetSelectedImage(7);
  QCOMPARE(p.ImageEnMView1->SelectedImage(), 1);
  f.dialogs.files.push_back("");
  p.ButtonOpenPhoto->click();
  QCOMPARE(p.ImageEnMView1->ImageCount(), 2);
  QCOMPARE(p.LabelLatitude->text(), QString());
}

void PhotoPanelTest::selectingAThumbnailShowsItsExifAndMovesTheGrid() {
  WindowFixture f;
  TPhotoPanel& p = *f.frmMain->Photos;
  f.Open(f.WriteLog("log.nav",
                    "2009/07/14 10:00:00,121.5,E,25.0,N,1,0,1,1,,,\r\n"
                    "2009/07/14 10:15:30,121.6,E,25.1,N,1,0,1,1,,,\r\n"
                    "2009/07/14 10:30:00,121.7,E,25.2,N,1,0,1,1,,,\r\n"));
  QTemporaryDir photos;
  PhotoSpec photo;
  photo.dateTimeOriginal = "2009:07:14 10:15:30";
  photo.gps = true;
  // The longitude's seconds become 1234/100: the label shows 12.34, not a float's 12.3400001...
  std::string a = MakePhoto(photo);
  const std::string seconds("\x1F\0\0\0\x01\0\0\0", 8);
  const auto at = a.find(seconds);
  QVERIFY(at != std::string::npos);
  a.replace(at, 8, std::string("\xD2\x04\0\0\x64\0\0\0", 8));
  WriteBytes(photos.filePath("a.jpg").toStdString(), a);
  WriteBytes(photos.filePath("b.jpg").toStdString(), MakePhoto(PhotoSpec{}, false));
  f.dialogs.files.push_back(photos.filePath("a.jpg"));
  p.ButtonOpenPhoto->click();
  f.dm->CDSGeolark.MoveTo(1);

  // A photo without EXIF: preview, empty labels, the grid stays. The user's selection (through
  // the view) runs the handler.
  p.ImageEnMView1->setCurrentIndex(p.ImageEnMView1->Model()->index(1));
  QCOMPARE(p.PreviewFile(), photos.filePath("b.jpg"));
  QCOMPARE(p.LabelPhotoDatetime->text(), QString());
  QCOMPARE(p.LabelLongitude->text(), QString());
  QCOMPARE(CurrentTime(*f.dm), QString("2009/07/14 10:00:00"));

  p.ImageEnMView1->setCurrentIndex(p.ImageEnMView1->Model()->index(0));
  QCOMPARE(p.PreviewFile(), photos.filePath("a.jpg"));
  QCOMPARE(p.LabelPhotoDatetime->text(), QString("Date Time: 2009:07:14 10:15:30"));
  QCOMPARE(p.LabelLongitude->text(), QString("Longitude: W D: 11  M: 21. S: 12.34"));
  QCOMPARE(p.LabelLatitude->text(), QString("Latitude: S D: 10  M: 20. S: 30"));
  QCOMPARE(CurrentTime(*f.dm), QString("2009/07/14 10:15:30"));
  QCOMPARE(f.frmMain->dbgrd1->currentIndex().row(), 1);
  QVERIFY(f.dialogs.Errors().isEmpty());
}

void PhotoPanelTest::automaticPassPlacesPhotosAndReleasesTheWindow() {
  WindowFixture f;
  TPhotoPanel& p = *f.frmMain->Photos;
  f.Open(f.WriteLog("log.nav",
                    "2009/07/14 10:00:00,121.5,E,25.0,N,1,0,1,1,,,\r\n"
                    "2009/07/14 10:00:30,121.6,E,25.1,N,1,0,1,1,,old.jpg,\r\n"));
  QTemporaryDir photos;
  const QString p1 = WritePhoto(photos.path(), "p1.jpg", "2009:07:14 10:00:10");
  WritePhoto(photos.path(), "p2.jpg", "2009:07:14 10:00:20");
  WriteBytes(photos.filePath("p3.jpg").toStdString(), MakePhoto(PhotoSpec{}, false));
  f.dialogs.files.push_back(p1);
  p.ButtonOpenPhoto->click();
  f.frmMain->ButtonSummaryClick();
  f.dm->MapUpToDate = true;
  QStringList report;
  f.dialogs.whileOpen = [&](const ScriptedDialogs::Shown& s) {
    if (s.kind == "exec") report = ReportRows(s);
  };

  p.ButtonPhotoMapping->click();
  QCOMPARE(f.dialogs.Kinds().mid(f.dialogs.Kinds().size() - 2), (QStringList{"progress", "exec"}));
  QCOMPARE(f.dialogs.shown[f.dialogs.shown.size() - 2].text, QString("Mapping Photograph..."));
  QVERIFY(f.dialogs.Errors().isEmpty());
  // The report names each photo with what happened, in the geotag command's words.
  QCOMPARE(
      report,
      (QStringList{"p1.jpg: 2009/07/14 10:00:10 -> record 2009/07/14 10:00:30, GPS tags written",
                   "p2.jpg: 2009/07/14 10:00:20 -> new copy record 2009/07/14 10:00:20 with "
                   "the position of record 2009/07/14 10:00:30, GPS tags written",
                   "p3.jpg: skipped: no EXIF data"}));
  // The earlier mapping went first; P1 on the next record, P2 on a copy record at its time.
  QCOMPARE(f.dm->CDSGeolark.RecordCount(), std::size_t{3});
  QCOMPARE(Time(*f.dm, 1), QString("2009/07/14 10:00:20"));
  QCOMPARE(FileName(*f.dm, 0), QString());
  QCOMPARE(FileName(*f.dm, 1), QString("p2.jpg"));
  QCOMPARE(FileName(*f.dm, 2), QString("p1.jpg"));
  QCOMPARE(f.dm->PhotoMappingProgress.load(), std::size_t{3});
  QVERIFY(!f.dm->PhotoMappingActive);
  QVERIFY(!f.dm->MapUpToDate);
  // The photo got the record's position.
  const auto exif = ReadExifParams(ReadBytes(p1.toStdString()));
  QVERIFY(exif && exif->GPSLatitudeRef == "N" && exif->GPSLongitudeDegree == 121);
  // The grid shows the data again and every command is back.
  QCOMPARE(f.frmMain->FrontView(), f.frmMain->spnlGPSData);
  QVERIFY(!f.frmMain->dbgrd1->Model()->Detached());
  QCOMPARE(f.frmMain->dbgrd1->model()->rowCount(), 3);
  QVERIFY(f.frmMain->dbgrd1->isEnabled());
  QVERIFY(f.frmMain->sPanel3->isEnabled());
  QVERIFY(p.sPanel5->isEnabled());
  QVERIFY(p.ImageEnMView1->isEnabled());
  QVERIFY(!p.PassRunning());
}

void PhotoPanelTest::cancelStopsThePassAfterThePhotoInHand() {
  WindowFixture f;
  TPhotoPanel& p = *f.frmMain->Photos;
  // One record every 10 seconds and one photo on each of them.
  const int count = 300;
  QByteArray log;
  QTemporaryDir photos;
  const DateTime start = EncodeDateTime(2009, 7, 14, 10, 0, 0);
  for (int i = 0; i < count; ++i) {
    const DateTime t = start + i * 10;
    log += QByteArray::fromStdString(FormatNavDateTime(t)) + ",121.5,E,25.0,N,1,0,1,1,,,\r\n";
    std::string exifTime = FormatNavDateTime(t);
    std::replace(exifTime.begin(), exifTime.end(), '/', ':');
    WritePhoto(photos.path(), QString("p%1.jpg").arg(i, 3, 10, QChar('0')), exifTime);
  }
  f.Open(f.WriteLog("log.nav", log));
  f.dialogs.files.push_back(photos.filePath("p000.jpg"));
  p.ButtonOpenPhoto->click();

  f.dialogs.cancelAtTick = 0;
  p.ButtonPhotoMapping->click();
  const std::size_t done = f.dm->PhotoMappingProgress.load();
  QVERIFY2(done < std::size_t(count), "the pass was not stopped");
  for (std::size_t i = 0; i < std::size_t(count); ++i) {
    const QString name = QString("p%1.jpg").arg(i, 3, 10, QChar('0'));
    const bool tagged =
        !ReadExifParams(ReadBytes(photos.filePath(name).toStdString()))->GPSLatitudeRef.empty();
    // Photos dealt with keep their mapping; the others are neither mapped nor touched.
    QCOMPARE(FileName(*f.dm, i), i < done ? name : QString());
    QCOMPARE(tagged, i < done);
  }
  QVERIFY(!f.frmMain->dbgrd1->Model()->Detached());
  QVERIFY(f.frmMain->sPanel3->isEnabled());
}

void PhotoPanelTest::passFailureIsShownAndTheWindowReleased() {
  WindowFixture f;
  TPhotoPanel& p = *f.frmMain->Photos;
  f.Open(f.WriteLog("log.nav", "2009/07/14 10:00:00,121.5,E,25.0,N,1,0,1,1,,,\r\n"));
  QTemporaryDir photos;
  const QString a = WritePhoto(photos.path(), "a.jpg", "2009:07:14 10:00:00");
  WritePhoto(photos.path(), "b.jpg", "2009:07:14 10:00:00");
  f.dialogs.files.push_back(a);
  p.ButtonOpenPhoto->click();
  // The first photo disappears after the folder was read: the pass stops with its message.
  QFile::remove(a);
  QStringList report;
  f.dialogs.whileOpen = [&](const ScriptedDialogs::Shown& s) {
    if (s.kind == "exec") report = ReportRows(s);
  };
  p.ButtonPhotoMapping->click();
  QCOMPARE(f.dialogs.Errors().size(), 1);
  QVERIFY2(f.dialogs.Errors().first().contains("a.jpg"), qPrintable(f.dialogs.Errors().first()));
  QCOMPARE(FileName(*f.dm, 0), QString());  // b.jpg was not reached
  // The report says so too.
  QCOMPARE(report.size(), 2);
  QVERIFY2(report[0].startsWith("a.jpg: not mapped: ") && report[0].contains("a.jpg\""),
           qPrintable(report[0]));
  QCOMPARE(report[1], QString("b.jpg: not mapped: the pass stopped before this photo"));
  QVERIFY(!f.dm->PhotoMappingActive);
  QVERIFY(!f.frmMain->dbgrd1->Model()->Detached());
  QVERIFY(f.frmMain->sPanel3->isEnabled());
  QVERIFY(!p.PassRunning());
}

void PhotoPanelTest::manualAndSingleMapping() {
  WindowFixture f;
  TPhotoPanel& p = *f.frmMain->Photos;
  f.Open(f.WriteLog("log.nav",
                    "2009/07/14 08:00:00,121.5,E,25.0,N,1,0,1,1,,,\r\n"
                    "2009/07/14 10:00:00,121.6,E,25.1,N,1,0,1,1,,,\r\n"));
  QTemporaryDir photos;
  const QString a = WritePhoto(photos.path(), "a.jpg", "2009:07:14 10:00:00");
  f.dialogs.files.push_back(a);
  p.ButtonOpenPhoto->click();

  // Without a selected thumbnail neither command does anything.
  p.ImageEnMView1->selectionModel()->clearSelection();
  f.dm->CDSGeolark.MoveTo(1);
  p.ButtonManualPhotoMapping->click();
  p.ButtonSinglePhotoMapping->click();
  QCOMPARE(FileName(*f.dm, 0), QString());
  QCOMPARE(FileName(*f.dm, 1), QString());

  // Single: by the photo's time, onto the record of that second. The labels of the photo shown
  // follow the tags just written.
  p.ImageEnMView1->SetSelectedImage(0);
  p.ImageEnMView1ImageSelect(0);
  QVERIFY(!p.LabelLongitude->text().contains("D: 121"));
  f.frmMain->ButtonSummaryClick();
  f.dm->MapUpToDate = true;
  p.ButtonSinglePhotoMapping->click();
  QCOMPARE(FileName(*f.dm, 1), QString("a.jpg"));
  const QString afterSingle = p.LabelLongitude->text();
  QVERIFY2(afterSingle.startsWith("Longitude: E D: 121 "), qPrintable(afterSingle));
  QVERIFY2(p.LabelLatitude->text().startsWith("Latitude: N D: 25 "),
           qPrintable(p.LabelLatitude->text()));
  QVERIFY(!f.dm->MapUpToDate);
  QCOMPARE(f.frmMain->FrontView(), f.frmMain->spnlGPSData);

  // Manual: on the current record whatever the photo's time; the map flag is left alone.
  f.dm->CDSGeolark.MoveTo(1);
  f.frmMain->dbgrd1->ShowCurrentRecord();
  f.dm->MapUpToDate = true;
  p.ButtonManualPhotoMapping->click();
  QCOMPARE(FileName(*f.dm, 0), QString("a.jpg"));
  // 121.5 E now, not 121.6 E.
  QVERIFY2(p.LabelLongitude->text().startsWith("Longitude: E D: 121 ") &&
               p.LabelLongitude->text() != afterSingle,
           qPrintable(p.LabelLongitude->text()));
  QCOMPARE(QString::fromStdString(f.dm->CDSGeolark.TextsOf(f.dm->CDSGeolark.ViewRecord(0)).path),
           photos.path());
  QVERIFY(f.dm->MapUpToDate);
  QCOMPARE(f.frmMain->FrontView(), f.frmMain->spnlGPSData);
  QVERIFY(f.dialogs.Errors().isEmpty());
}

// A record without a position cannot give one to a photo: single and manual mapping place the
// photo but leave it untouched, and say why in the status bar and the report box.
void PhotoPanelTest::mappingThatCannotTagSaysWhy() {
  WindowFixture f;
  TPhotoPanel& p = *f.frmMain->Photos;
  f.Open(f.WriteLog("log.nav",
                    "2009/07/14 10:00:00,,E,,N,1,0,1,1,,,\r\n"
                    "2009/07/14 11:00:00,121.6,E,25.1,N,1,0,1,1,,,\r\n"));
  QTemporaryDir photos;
  const QString a = WritePhoto(photos.path(), "a.jpg", "2009:07:14 10:00:00");
  const std::string before = ReadBytes(a.toStdString());
  f.dialogs.files.push_back(a);
  p.ButtonOpenPhoto->click();
  p.ImageEnMView1->SetSelectedImage(0);
  QStringList report;
  f.dialogs.whileOpen = [&](const ScriptedDialogs::Shown& s) {
    if (s.kind == "exec") report = ReportRows(s);
  };
  const QString untouched =
      "GPS tags not written (photo left untouched: the record has no usable position)";

  p.ButtonSinglePhotoMapping->click();
  QCOMPARE(FileName(*f.dm, 0), QString("a.jpg"));
  QCOMPARE(report,
           QStringList{"a.jpg: 2009/07/14 10:00:00 -> record 2009/07/14 10:00:00, " + untouched});
  QCOMPARE(f.frmMain->StatusBar1->currentMessage(), report[0]);

  report.clear();
  f.dm->CDSGeolark.MoveTo(1);
  f.frmMain->dbgrd1->ShowCurrentRecord();
  p.ButtonManualPhotoMapping->click();
  QCOMPARE(report,
           QStringList{"a.jpg: placed by hand on record 2009/07/14 10:00:00, " + untouched});
  QCOMPARE(ReadBytes(a.toStdString()), before);

  // A mapping that tags its photo says so in the status bar only.
  report.clear();
  f.dm->CDSGeolark.MoveTo(2);
  f.frmMain->dbgrd1->ShowCurrentRecord();
  const qsizetype boxes = f.dialogs.Kinds().count("exec");
  p.ButtonManualPhotoMapping->click();
  QCOMPARE(f.dialogs.Kinds().count("exec"), boxes);
  QCOMPARE(f.frmMain->StatusBar1->currentMessage(),
           QString("a.jpg: placed by hand on record 2009/07/14 11:00:00, GPS tags written"));
}

void PhotoPanelTest::deletions() {
  WindowFixture f;
  TPhotoPanel& p = *f.frmMain->Photos;
  f.Open(f.WriteLog("log.nav",
                    "2009/07/14 08:00:00,121.5,E,25.0,N,1,0,1,1,/p,a.jpg,\r\n"
                    "2009/07/14 09:00:00,121.6,E,25.1,N,1,0,1,1,/p,b.jpg,\r\n"
                    "2009/07/14 10:00:00,121.6,E,25.1,N,1,0,1,1,/p,c.jpg,\r\n"));
  const int before = static_cast<int>(f.dialogs.shown.size());

  // Single: the current record, without a question.
  f.dm->CDSGeolark.MoveTo(2);
  p.ButtonDeleteSingleMapping->click();
  QCOMPARE(FileName(*f.dm, 1), QString());
  QCOMPARE(FileName(*f.dm, 0), QString("a.jpg"));
  QCOMPARE(static_cast<int>(f.dialogs.shown.size()), before);

  // All, answered Cancel: no change and no second message.
  f.dialogs.confirmations.push_back(false);
  p.ButtonDeleteAllMapping->click();
  QCOMPARE(f.dialogs.Kinds().mid(before), QStringList{"confirm"});
  QCOMPARE(f.dialogs.shown.back().caption, QString("Data Operation"));
  QCOMPARE(f.dialogs.shown.back().text, QString("Are you sure to delete all mapping?"));
  QCOMPARE(FileName(*f.dm, 2), QString("c.jpg"));

  // All, answered OK: every mapping goes, then the completion note.
  f.dialogs.confirmations.push_back(true);
  p.ButtonDeleteAllMapping->click();
  QCOMPARE(f.dialogs.Kinds().mid(before), (QStringList{"confirm", "confirm", "message"}));
  QCOMPARE(f.dialogs.shown.back().caption, QString("Data Operation"));
  QCOMPARE(f.dialogs.shown.back().text, QString("Completed!"));
  for (std::size_t i = 0; i < 3; ++i) QCOMPARE(FileName(*f.dm, i), QString());
  QCOMPARE(f.frmMain->dbgrd1->model()->index(2, 0).data(Qt::BackgroundRole), QVariant());
}

void PhotoPanelTest::photoRowsAreFuchsia() {
  WindowFixture f;
  f.Open(f.WriteLog("log.nav",
                    "2009/07/14 08:00:00,121.5,E,25.0,N,1,0,1,1,/p,a.jpg,\r\n"
                    "2009/07/14 09:00:00,121.6,E,25.1,N,1,0,1,1,/p,   ,\r\n"
                    "2009/07/14 10:00:00,121.6,E,25.1,N,1,0,1,1,,,\r\n"));
  auto* m = f.frmMain->dbgrd1->model();
  const QVariant fuchsia = QBrush(QColor(255, 0, 255));
  for (int c = 0; c < m->columnCount(); ++c) {
    QCOMPARE(m->index(0, c).data(Qt::BackgroundRole), fuchsia);
    QCOMPARE(m->index(1, c).data(Qt::BackgroundRole), QVariant());  // blanks only
    QCOMPARE(m->index(2, c).data(Qt::BackgroundRole), QVariant());
  }
}

void PhotoPanelTest::gridClickFindsThePhoto() {
  WindowFixture f;
  TPhotoPanel& p = *f.frmMain->Photos;
  QTemporaryDir photos;
  WritePhoto(photos.path(), "a.jpg", "2009:07:14 10:15:30");
  WritePhoto(photos.path(), "b.jpg", "2009:07:14 11:00:00");
  const QByteArray folder = photos.path().toUtf8();
  // b.jpg was put by hand on the first record, far from its capture time (the last record).
  f.Open(f.WriteLog("log.nav", "2009/07/14 08:00:00,121.5,E,25.0,N,1,0,1,1," + folder +
                                   ",b.jpg,\r\n"
                                   "2009/07/14 09:00:00,121.5,E,25.0,N,1,0,1,1," +
                                   folder +
                                   ",gone.jpg,\r\n"
                                   "2009/07/14 11:00:00,121.6,E,25.1,N,1,0,1,1,,,\r\n"));
  f.dialogs.files.push_back(photos.filePath("a.jpg"));
  p.ButtonOpenPhoto->click();
  QTableView* grid = f.frmMain->dbgrd1;

  auto clickRow = [&](int row) {
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  };
  // A photo whose file is gone: nothing happens.
  clickRow(1);
  QCOMPARE(p.ImageEnMView1->SelectedImage(), 0);
  QCOMPARE(CurrentTime(*f.dm), QString("2009/07/14 09:00:00"));

  // The row's photo is selected and shown; the grid then goes to the record of its time.
  clickRow(0);
  QCOMPARE(p.ImageEnMView1->SelectedImage(), 1);
  QCOMPARE(p.PreviewFile(), photos.filePath("b.jpg"));
  QCOMPARE(p.LabelPhotoDatetime->text(), QString("Date Time: 2009:07:14 11:00:00"));
  QCOMPARE(CurrentTime(*f.dm), QString("2009/07/14 11:00:00"));
  QCOMPARE(grid->currentIndex().row(), 2);
}

void PhotoPanelTest::clockOffsetTypedTakenAndStored() {
  WindowFixture f;
  TPhotoPanel& p = *f.frmMain->Photos;
  QCOMPARE(p.EditClockOffset->text(), QString("00:00:00"));
  f.Open(f.WriteLog("log.nav",
                    "2009/07/14 10:00:00,121.5,E,25.0,N,1,0,1,1,,,\r\n"
                    "2009/07/14 10:01:00,121.6,E,25.3,N,1,0,1,1,,,\r\n"
                    "2009/07/14 10:02:00,121.7,E,25.4,N,1,0,1,1,,,\r\n"));
  // A camera 2 minutes slow.
  QTemporaryDir photos;
  const QString a = WritePhoto(photos.path(), "a.jpg", "2009:07:14 09:59:00");
  WritePhoto(photos.path(), "b.jpg", "2009:07:14 09:58:20");
  f.dialogs.files.push_back(a);
  p.ButtonOpenPhoto->click();
  p.ImageEnMView1ImageSelect(0);
  QCOMPARE(p.LabelPhotoDatetime->text(), QString("Date Time: 2009:07:14 09:59:00"));

  // The selected photo was taken at the grid's current point.
  f.dm->CDSGeolark.MoveTo(2);
  p.ButtonOffsetFromPhoto->click();
  QCOMPARE(f.dialogs.Kinds().last(), QString("message"));
  QCOMPARE(f.dialogs.shown.back().text,
           QString("Camera clock offset set to +00:02:00: a.jpg, taken at 2009/07/14 09:59:00 by "
                   "the camera's clock, was taken at 2009/07/14 10:01:00."));
  QCOMPARE(f.dm->PhotoOptions.ClockOffset, 120);
  QCOMPARE(p.EditClockOffset->text(), QString("+00:02:00"));
  // Labels show the camera's time and the corrected one; the grid goes to the corrected time.
  QCOMPARE(p.LabelPhotoDatetime->text(),
           QString("Date Time: 2009:07:14 09:59:00 (corrected 2009/07/14 10:01:00)"));

  // Interpolation on; the pass places b.jpg (10:00:20 corrected) between the first two records.
  p.CheckInterpolate->setChecked(true);
  QVERIFY(f.dm->PhotoOptions.Interpolate);
  p.ButtonPhotoMapping->click();
  QVERIFY(f.dialogs.Errors().isEmpty());
  // b.jpg is on a new record at its corrected time, between the first two.
  QCOMPARE(Time(*f.dm, 1), QString("2009/07/14 10:00:20"));
  QCOMPARE(FileName(*f.dm, 1), QString("b.jpg"));

  // A typed offset that does not read: an error, and the offset in force comes back.
  p.EditClockOffset->setText("2 minutes");
  emit p.EditClockOffset->editingFinished();
  QCOMPARE(f.dialogs.Errors().size(), 1);
  QVERIFY(f.dialogs.Errors().first().contains("\"2 minutes\""));
  QCOMPARE(p.EditClockOffset->text(), QString("+00:02:00"));
  p.EditClockOffset->setText("-1.00:00:30");
  emit p.EditClockOffset->editingFinished();
  QCOMPARE(f.dm->PhotoOptions.ClockOffset, -86430);

  // Kept in the [Photos] group of the settings file and read at the next start.
  QSettings ini(f.work.filePath("settings.ini"), QSettings::IniFormat);
  QCOMPARE(ini.value("Photos/ClockOffset").toInt(), -86430);
  QCOMPARE(ini.value("Photos/Interpolate").toInt(), 1);
  QCOMPARE(ini.value("Photos/CameraZone").toInt(), 0);
  TdmGeolark again;
  again.DataModuleCreate(f.storage.get());
  QCOMPARE(again.PhotoOptions.ClockOffset, -86430);
  QVERIFY(again.PhotoOptions.Interpolate && !again.PhotoOptions.WriteAltitudeTime);
}

QTEST_MAIN(PhotoPanelTest)
// Raw files beside JPEG photos: listed, shown by their embedded preview, labelled with their own
// capture time, mapped by the automatic pass through a sidecar (a pair on one record), and their
// labels then show the sidecar's position; the raw files themselves stay as they were.
void PhotoPanelTest::rawFilesAreListedShownAndMapped() {
  WindowFixture f;
  TPhotoPanel& p = *f.frmMain->Photos;
  f.Open(f.WriteLog("log.nav",
                    "2007/05/22 13:58:00,11.5,E,40.5,S,1,0,1,1,,,\r\n"
                    "2007/05/22 13:59:00,11.6,E,40.25,S,1,0,1,1,,,\r\n"
                    "2008/08/06 15:21:56,2.5,W,48.75,N,1,0,1,1,,,\r\n"));
  QTemporaryDir photos;
  const std::string raw = GEOLARK_SOURCE_DIR "/tests/photo/data/raw/";
  const QString fuji = photos.filePath("DSCF1.RAF");
  const QString panasonic = photos.filePath("P1.RW2");
  QVERIFY(QFile::copy(QString::fromStdString(raw + "FujiFilm.raf"), fuji));
  QVERIFY(QFile::copy(QString::fromStdString(raw + "Panasonic.rw2"), panasonic));
  const QString jpeg = WritePhoto(photos.path(), "dscf1.jpg", "2007:05:22 13:58:30");
  f.dialogs.files.push_back(fuji);
  p.ButtonOpenPhoto->click();
  QCOMPARE(p.ImageEnMView1->ImageCount(), 3);
  WaitForThumbnails(p.ImageEnMView1);
  const int rafRow = static_cast<int>(p.ImageEnMView1->Model()->Files().indexOf(fuji));
  QVERIFY(rafRow >= 0);
  const QImage thumb = p.ImageEnMView1->Model()
                           ->data(p.ImageEnMView1->Model()->index(rafRow), Qt::DecorationRole)
                           .value<QImage>();
  QCOMPARE(thumb.width(), 93);  // the 160 x 120 preview, fitted
  QVERIFY(thumb.height() == 69 || thumb.height() == 70);
  QCOMPARE(p.PreviewFile(), fuji);

  p.ImageEnMView1ImageSelect(rafRow);
  QCOMPARE(p.LabelPhotoDatetime->text(), QString("Date Time: 2007:05:22 13:58:30"));
  QCOMPARE(p.LabelLatitude->text(), QString("Latitude:  D: 0  M: 0. S: 0"));

  p.ButtonPhotoMapping->click();
  QVERIFY(f.dialogs.Errors().isEmpty());
  // The pair on one record (the JPEG's name), the Panasonic file on the record of its second.
  QCOMPARE(f.dm->CDSGeolark.RecordCount(), std::size_t{3});
  QCOMPARE(FileName(*f.dm, 1), QString("dscf1.jpg"));
  QCOMPARE(FileName(*f.dm, 2), QString("P1.RW2"));
  QVERIFY(QFile::exists(fuji + ".xmp"));
  QVERIFY(QFile::exists(panasonic + ".xmp"));
  QCOMPARE(ReadBytes(fuji.toStdString()), ReadBytes(raw + "FujiFilm.raf"));
  QCOMPARE(ReadBytes(panasonic.toStdString()), ReadBytes(raw + "Panasonic.rw2"));
  const auto tagged = ReadExifParams(ReadBytes(jpeg.toStdString()));
  QVERIFY(tagged && tagged->GPSLatitudeRef == "S" && tagged->GPSLatitudeMinutes == 15);

  p.ImageEnMView1ImageSelect(rafRow);
  QCOMPARE(p.LabelLatitude->text(), QString("Latitude: S D: 40  M: 15. S: 0"));
  QCOMPARE(p.LabelLongitude->text(), QString("Longitude: E D: 11  M: 36. S: 0"));
}

#include "PhotoPanelTest.moc"
