#include "ui/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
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
  // The text goes into a label of plain text: the dialog's own label would read it as markup
  // (and load what an <img> in a file name names) already while it is made.
  TWorkProgressDialog(const QString& text, int maximum, QWidget* parent, bool cancellable)
      : QProgressDialog(QString(), QString(), 0, maximum, parent), cancellable_(cancellable) {
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    setLabel(label);
  }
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

// A message box whose text is shown as it is: texts come from language files, logs and file
// names, and a box that read them as rich text would load what an <img> names.
QMessageBox::StandardButton PlainMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& caption, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, caption, text, buttons, parent);
  box.setTextFormat(Qt::PlainText);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  const int answer = box.exec();
  return static_cast<QMessageBox::StandardButton>(answer);
}

}  // namespace

QString TTrackedDialogs::GetOpenFileName(QWidget* parent, const QString& caption,
                                         const QString& dir, const QStringList& filters) {
  return Tracked([&] { return inner_.GetOpenFileName(parent, caption, dir, filters); });
}

QString TTrackedDialogs::GetSaveFileName(QWidget* parent, const QString& caption,
                                         const QString& fileName, const QStringList& filters,
                                         int* filterIndex, bool confirmOverwrite) {
  return Tracked([&] {
    return inner_.GetSaveFileName(parent, caption, fileName, filters, filterIndex,
                                  confirmOverwrite);
  });
}

void TTrackedDialogs::ShowError(QWidget* parent, const QString& text) {
  Tracked([&] { inner_.ShowError(parent, text); });
}

void TTrackedDialogs::ShowMessage(QWidget* parent, const QString& caption, const QString& text) {
  Tracked([&] { inner_.ShowMessage(parent, caption, text); });
}

bool TTrackedDialogs::Confirm(QWidget* parent, const QString& caption, const QString& text,
                              bool yesNo, DefaultAnswer byDefault) {
  return Tracked([&] { return inner_.Confirm(parent, caption, text, yesNo, byDefault); });
}

SaveAnswer TTrackedDialogs::AskSaveChanges(QWidget* parent, const QString& caption,
                                           const QString& text) {
  return Tracked([&] { return inner_.AskSaveChanges(parent, caption, text); });
}

int TTrackedDialogs::Exec(QDialog* dialog) {
  return Tracked([&] { return inner_.Exec(dialog); });
}

void TTrackedDialogs::ModalProgress(QWidget* parent, const QString& text, int maximum,
                                    const std::function<ProgressState()>& tick,
                                    const std::function<void()>& cancel) {
  Tracked([&] { inner_.ModalProgress(parent, text, maximum, tick, cancel); });
}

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
  PlainMessageBox(parent, QMessageBox::Critical, QApplication::applicationDisplayName(), text,
                  QMessageBox::Ok, QMessageBox::Ok);
}

void TQtDialogs::ShowMessage(QWidget* parent, const QString& caption, const QString& text) {
  PlainMessageBox(parent, QMessageBox::Information, caption, text, QMessageBox::Ok,
                  QMessageBox::Ok);
}

bool TQtDialogs::Confirm(QWidget* parent, const QString& caption, const QString& text, bool yesNo,
                         DefaultAnswer byDefault) {
  const auto yes = yesNo ? QMessageBox::Yes : QMessageBox::Ok;
  const auto no = yesNo ? QMessageBox::No : QMessageBox::Cancel;
  // The answer Enter gives; Escape always gives the other one.
  return PlainMessageBox(parent, QMessageBox::Question, caption, text, yes | no,
                         byDefault == DefaultAnswer::Cancel ? no : yes) == yes;
}

SaveAnswer TQtDialogs::AskSaveChanges(QWidget* parent, const QString& caption,
                                      const QString& text) {
  switch (PlainMessageBox(parent, QMessageBox::Warning, caption, text,
                          QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                          QMessageBox::Save)) {
    case QMessageBox::Save:
      return SaveAnswer::Save;
    case QMessageBox::Discard:
      return SaveAnswer::Discard;
    default:
      return SaveAnswer::Cancel;
  }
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
  // The dialog and its bar are named by the work, for the title bar and a screen reader.
  QString title = text;
  while (title.endsWith(QLatin1Char('.'))) title.chop(1);
  dialog.setWindowTitle(title);
  dialog.setAccessibleName(title);
  if (auto* bar = dialog.findChild<QProgressBar*>()) bar->setAccessibleName(title);
  dialog.setMinimumDuration(0);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  if (cancel) {
    dialog.setCancelButtonText(QProgressDialog::tr("Cancel"));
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
