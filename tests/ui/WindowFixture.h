// The window as the program builds it (window, data module, parameters dialog), with scripted
// dialogs, settings in a scratch file and a scratch working folder.
#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <memory>

#include "ScriptedDialogs.h"
#include "store/DataModuleGeolark.h"
#include "ui/FormDownloadParams.h"
#include "ui/QtSettingsStorage.h"
#include "ui/mainForm.h"

namespace geolark::test {

struct WindowFixture {
  QTemporaryDir work;
  QString oldCurrent = QDir::currentPath();
  ScriptedDialogs dialogs;
  std::unique_ptr<TFrmMain> frmMain;
  std::unique_ptr<TdmGeolark> dm;
  std::unique_ptr<TQtSettingsStorage> storage;
  std::unique_ptr<TFrmParameters> parameters;

  // `show`: the window is shown (its show handler runs).
  explicit WindowFixture(bool show = true) {
    QDir::setCurrent(work.path());
    frmMain = std::make_unique<TFrmMain>(dialogs);
    dm = std::make_unique<TdmGeolark>();
    storage = TQtSettingsStorage::AtPath(work.filePath("settings.ini"));
    dm->DataModuleCreate(storage.get());
    frmMain->SetDataModule(dm.get());
    parameters = std::make_unique<TFrmParameters>(frmMain.get());
    frmMain->SetParameters(parameters.get());
    if (show) {
      frmMain->show();
      QTest::qWait(1);
    }
  }
  ~WindowFixture() {
    frmMain->SetParameters(nullptr);
    parameters.reset();
    frmMain->SetDataModule(nullptr);
    dm.reset();
    frmMain.reset();
    QDir::setCurrent(oldCurrent);
  }
  // Writes a log into the working folder and returns its path.
  QString WriteLog(const QString& name, const QByteArray& text) const {
    const QString path = work.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(text);
    return path;
  }
  // Opens a log through the Open command with its dialog answered.
  void Open(const QString& path) {
    dialogs.files.push_back(path);
    frmMain->ButtonOpenFileClick();
  }
};

}  // namespace geolark::test
