// Texts that come from files (a language file, a photo's tags, a log's name in an error) are shown
// as they are, never read as markup; and a settings file in a strange place (a FIFO, a link, a
// device) neither blocks the start nor is written through.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include "WindowFixture.h"
#include "ui/Dialogs.h"
#include "ui/FilterBar.h"
#include "ui/QtSettingsStorage.h"
#include "ui/Translations.h"

using namespace geolark;
using namespace geolark::test;

namespace {

// Markup that a rich-text label would act on: reading /dev/zero without end.
const char kMarkup[] = "<img src=/dev/zero><b>bold</b>";

QString ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class PlainTextTest : public QObject {
  Q_OBJECT

 private slots:
  void languageFileTextsAreShownAsTheyAre();
  void messageAndProgressBoxesShowTextAsItIs();
  void settingsFileThatIsNoRegularFile_data();
  void settingsFileThatIsNoRegularFile();
};

void PlainTextTest::languageFileTextsAreShownAsTheyAre() {
  WindowFixture f(false);
  QFile lng(f.work.filePath(LanguageFileBaseName()));
  QVERIFY(lng.open(QIODevice::WriteOnly));
  lng.write(QByteArray("[Translations]\r\nLabelFrom.Caption=") + kMarkup +
            "\r\nButtonDownload.Hint=" + kMarkup + "\r\nButtonDownload.Caption=" + kMarkup +
            "\r\n");
  lng.close();
  QElapsedTimer timer;
  timer.start();
  f.frmMain->show();
  QCoreApplication::processEvents();
  QVERIFY(timer.elapsed() < 10000);
  QLabel* from = f.frmMain->FilterBar->LabelFrom;
  QCOMPARE(from->text(), QString(kMarkup));
  // Every label of the window shows its text as it is.
  for (QLabel* label : f.frmMain->findChildren<QLabel*>()) {
    QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
  }
  QCOMPARE(f.frmMain->ButtonDownload->text(), QString(kMarkup));
  QCOMPARE(Hint(f.frmMain->ButtonDownload), QString(kMarkup));
  // The tool tip shows the hint's characters, not its markup.
  QVERIFY(!f.frmMain->ButtonDownload->toolTip().contains("<img"));
  QVERIFY(f.frmMain->ButtonDownload->toolTip().contains("&lt;img src=/dev/zero&gt;"));
  QCOMPARE(f.frmMain->ButtonDownload->accessibleDescription(), QString(kMarkup));
  // A plain hint stays as it is.
  QCOMPARE(f.frmMain->ButtonDeleteLog->toolTip(), QString("Delete Log"));
}

void PlainTextTest::messageAndProgressBoxesShowTextAsItIs() {
  QWidget parent;
  parent.show();
  TQtDialogs dialogs;
  const QString text = QString("Cannot read \"") + kMarkup + ".nav\": not a log.";
  QList<Qt::TextFormat> formats;
  QStringList texts;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      formats << box->textFormat();
      texts << box->text();
      box->buttons().constFirst()->click();
    }
  });
  user.start(20);
  dialogs.ShowError(&parent, text);
  dialogs.ShowMessage(&parent, "caption", text);
  dialogs.Confirm(&parent, "caption", text, false);
  QCOMPARE(formats, (QList<Qt::TextFormat>{Qt::PlainText, Qt::PlainText, Qt::PlainText}));
  QCOMPARE(texts, (QStringList{text, text, text}));
  user.stop();

  // The busy dialog's text too.
  int tick = 0;
  bool plain = false;
  dialogs.ModalProgress(
      &parent, text, 0,
      [&] {
        if (auto* d = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())) {
          for (QLabel* l : d->findChildren<QLabel*>()) {
            plain = l->text() == text && l->textFormat() == Qt::PlainText;
          }
        }
        return ProgressState{0, ++tick >= 3};
      },
      {});
  QVERIFY(plain);
}

void PlainTextTest::settingsFileThatIsNoRegularFile_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<bool>("readsValues");
  QTest::newRow("fifo") << "fifo" << false;
  QTest::newRow("link to a device") << "device-link" << false;
  QTest::newRow("link to another file") << "file-link" << true;
  QTest::newRow("link to nothing") << "dangling-link" << false;
}

// Read only when it is a regular file (through a link too), never blocking; written only as a
// regular file of ours, replacing whatever stood in its place, never through a link.
void PlainTextTest::settingsFileThatIsNoRegularFile() {
  QFETCH(QString, kind);
  QFETCH(bool, readsValues);
  QTemporaryDir dir;
  const QString path = dir.filePath("settings.ini");
  const QString other = dir.filePath("other.ini");
  QFile o(other);
  QVERIFY(o.open(QIODevice::WriteOnly));
  o.write("[General]\nMesureUnit=2\n");
  o.close();
  if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  if (kind == "device-link") QVERIFY(QFile::link("/dev/null", path));
  if (kind == "file-link") QVERIFY(QFile::link(other, path));
  if (kind == "dangling-link") QVERIFY(QFile::link(dir.filePath("none"), path));

  QElapsedTimer timer;
  timer.start();
  auto s = TQtSettingsStorage::AtPath(path);
  QVERIFY(timer.elapsed() < 5000);
  QCOMPARE(s->ReadInteger("MesureUnit").has_value(), readsValues);
  QCOMPARE(s->Unreadable(), kind == "fifo" || kind == "device-link");
  if (s->Unreadable()) QVERIFY2(s->Problem().contains("regular"), qPrintable(s->Problem()));

  s->WriteInteger("RecordInterval", 5);
  // The place now holds a regular file of ours; what a link pointed to is untouched.
  struct stat st {};
  QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
  QVERIFY(S_ISREG(st.st_mode));
  QCOMPARE(ReadAll(other), QString("[General]\nMesureUnit=2\n"));
  QVERIFY(!QFile::exists(dir.filePath("none")));
  auto again = TQtSettingsStorage::AtPath(path);
  QCOMPARE(again->ReadInteger("RecordInterval"), std::optional<int>(5));
  QCOMPARE(again->ReadInteger("MesureUnit").has_value(), readsValues);
  // Nothing but the file itself is left beside it.
  QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
           (QStringList{"other.ini", "settings.ini"}));
}

QTEST_MAIN(PlainTextTest)
#include "PlainTextTest.moc"
