// Dialogs for the window benchmarks: nothing waits for a user. The Open dialog answers `file`,
// questions answer `confirm` (No unless a benchmark says otherwise) and Discard to "Save changes
// to NAME?", errors go to standard error, progress dialogs run their work to its end.
#pragma once

#include <QApplication>
#include <cstdio>

#include "ui/Dialogs.h"

namespace geolark::bench {

class QuietDialogs final : public IDialogs {
 public:
  QString file;
  bool confirm = false;
  QString GetOpenFileName(QWidget*, const QString&, const QString&, const QStringList&) override {
    return file;
  }
  QString GetSaveFileName(QWidget*, const QString&, const QString&, const QStringList&, int*,
                          bool) override {
    return {};
  }
  void ShowError(QWidget*, const QString& text) override {
    std::fprintf(stderr, "error: %s\n", qPrintable(text));
  }
  void ShowMessage(QWidget*, const QString&, const QString&) override {}
  bool Confirm(QWidget*, const QString&, const QString&, bool, DefaultAnswer) override {
    return confirm;
  }
  SaveAnswer AskSaveChanges(QWidget*, const QString&, const QString&) override {
    return SaveAnswer::Discard;
  }
  int Exec(QDialog*) override { return 0; }
  void ModalProgress(QWidget*, const QString&, int, const std::function<ProgressState()>& tick,
                     const std::function<void()>&) override {
    while (!tick().done) QApplication::processEvents();
  }
};

}  // namespace geolark::bench
