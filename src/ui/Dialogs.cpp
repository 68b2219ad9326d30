#include "ui/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>

namespace geolark {

namespace {

// A progress dialog that only the end of its work closes. Without Cancel, Escape and the window's
// close button do nothing; with Cancel they ask for it like the button, and the dialog stays
// until the work reports its end.
class TWorkProgressDialog final : public QProgressDialog {
 public:
  TWorkProgressDialog(const QString& text, int maximum, QWidget* parent, bool cancellable)
      : QProgressDialog(text, QString(), 0, maximum, parent), cancellable_(cancellable) {}
  void reject() override {
    if (cancellable_) emit canceled();
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (cancellable_) emit canceled();
  }

 private:
  bool cancellable_;
};

}  // namespace

QString TQtDialogs::GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QStringList& filters) {
  return QFileDialog::getOpenFileName(parent, caption, dir, filters.join(QStringLiteral(";;")));
}

QString TQtDialogs::GetSaveFileName(QWidget* parent, const QString& caption,
                                    const QString& fileName, const QStringList& filters,
                                    int* filterIndex, bool confirmOverwrite) {
  QFileDialog dialog(parent, caption);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(filters);
  if (filterIndex && *filterIndex >= 1 && *filterIndex <= filters.size()) {
    dialog.selectNameFilter(filters[*filterIndex - 1]);
  }
  dialog.selectFile(fileName);
  if (!confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  if (filterIndex)
    *filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return dialog.selectedFiles().constFirst();
}

void TQtDialogs::ShowError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QApplication::applicationDisplayName(), text);
}

void TQtDialogs::ShowMessage(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::information(parent, caption, text);
}

bool TQtDialogs::Confirm(QWidget* parent, const QString& caption, const QString& text, bool yesNo) {
  const auto buttons =
      yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok | QMessageBox::Cancel;
  const auto answer = QMessageBox::question(parent, caption, text, buttons);
  return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

int TQtDialogs::Exec(QDialog* dialog) {
  return dialog->exec();
}

void TQtDialogs::ModalProgress(QWidget* parent, const QString& text, int maximum,
                               const std::function<ProgressState()>& tick,
                               const std::function<void()>& cancel) {
  // A quick piece of work may already be over before the dialog shows.
  if (tick().done) return;
  TWorkProgressDialog dialog(text, maximum, parent, static_cast<bool>(cancel));
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setMinimumDuration(0);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  if (cancel) {
    dialog.setCancelButtonText(QObject::tr("Cancel"));
  } else {
    dialog.setCancelButton(nullptr);
  }
  QEventLoop loop;
  bool cancelled = false;
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
    if (!cancelled && cancel) {
      cancelled = true;
      cancel();
    }
    // The dialog stays until the work reports its end.
    dialog.show();
  });
  QTimer timer;
  timer.setInterval(200);
  QObject::connect(&timer, &QTimer::timeout, &dialog, [&] {
    const ProgressState s = tick();
    if (maximum > 0) dialog.setValue(std::min(s.value, maximum));
    if (s.done) loop.quit();
  });
  timer.start();
  dialog.show();
  loop.exec();
  dialog.hide();
}

}  // namespace geolark
