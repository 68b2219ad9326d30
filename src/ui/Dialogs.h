// Every dialog and message box of the window goes through this interface, so that tests can
// answer them by script while the real handlers run.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace geolark {

// What a modal progress dialog shows at one tick.
struct ProgressState {
  int value = 0;      // 0..maximum (ignored while maximum is 0: a busy bar)
  bool done = false;  // the work is over: the dialog closes
};

// Which answer of a question Enter gives.
enum class DefaultAnswer { Ok, Cancel };
// The answers to "Save changes to NAME?".
enum class SaveAnswer { Save, Discard, Cancel };

class IDialogs {
 public:
  virtual ~IDialogs() = default;

  // File dialogs answer the chosen path, or an empty text when cancelled. `filters` are Qt filter
  // entries ("nav (*.nav)"); `filterIndex` (1-based) selects the entry shown first and receives the
  // entry chosen.
  virtual QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                  const QStringList& filters) = 0;
  virtual QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& fileName,
                                  const QStringList& filters, int* filterIndex,
                                  bool confirmOverwrite) = 0;

  // The standard error box.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // A message with an OK button.
  virtual void ShowMessage(QWidget* parent, const QString& caption, const QString& text) = 0;
  // A question with OK and Cancel (or Yes and No when `yesNo`); true for OK or Yes. A question
  // whose OK cannot be undone makes Cancel (No) its default answer.
  virtual bool Confirm(QWidget* parent, const QString& caption, const QString& text,
                       bool yesNo = false, DefaultAnswer byDefault = DefaultAnswer::Ok) = 0;
  // A question with Save, Discard and Cancel (Save the default, Escape cancels).
  virtual SaveAnswer AskSaveChanges(QWidget* parent, const QString& caption,
                                    const QString& text) = 0;
  // A dialog of the program's own, shown modally; answers its result code.
  virtual int Exec(QDialog* dialog) = 0;
  // A modal progress dialog with `text`: every 200 ms `tick` says what to show and whether the
  // work is over; Cancel (offered only when `cancel` is given) calls it and the dialog stays
  // until `tick` reports the end. `maximum` 0 shows a busy bar.
  virtual void ModalProgress(QWidget* parent, const QString& text, int maximum,
                             const std::function<ProgressState()>& tick,
                             const std::function<void()>& cancel) = 0;
};

// The window's way to its dialogs: passes every call on and knows while one is open, so that
// what arrives meanwhile from the event loop (a log handed over by a second start) can wait.
class TTrackedDialogs final : public IDialogs {
 public:
  explicit TTrackedDialogs(IDialogs& inner) : inner_(inner) {}
  // Boxes and dialogs open now (they nest).
  int OpenCount() const { return open_; }

  QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                          const QStringList& filters) override;
  QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& fileName,
                          const QStringList& filters, int* filterIndex,
                          bool confirmOverwrite) override;
  void ShowError(QWidget* parent, const QString& text) override;
  void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
  bool Confirm(QWidget* parent, const QString& caption, const QString& text, bool yesNo = false,
               DefaultAnswer byDefault = DefaultAnswer::Ok) override;
  SaveAnswer AskSaveChanges(QWidget* parent, const QString& caption, const QString& text) override;
  int Exec(QDialog* dialog) override;
  void ModalProgress(QWidget* parent, const QString& text, int maximum,
                     const std::function<ProgressState()>& tick,
                     const std::function<void()>& cancel) override;

 private:
  template <class Call>
  auto Tracked(Call&& call) {
    struct Scope {
      int& n;
      explicit Scope(int& count) : n(count) { ++n; }
      ~Scope() { --n; }
    } scope(open_);
    return call();
  }
  IDialogs& inner_;
  int open_ = 0;
};

// The real dialogs: QFileDialog, QMessageBox, QProgressDialog.
class TQtDialogs final : public IDialogs {
 public:
  QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                          const QStringList& filters) override;
  QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& fileName,
                          const QStringList& filters, int* filterIndex,
                          bool confirmOverwrite) override;
  void ShowError(QWidget* parent, const QString& text) override;
  void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
  bool Confirm(QWidget* parent, const QString& caption, const QString& text, bool yesNo = false,
               DefaultAnswer byDefault = DefaultAnswer::Ok) override;
  SaveAnswer AskSaveChanges(QWidget* parent, const QString& caption, const QString& text) override;
  int Exec(QDialog* dialog) override;
  void ModalProgress(QWidget* parent, const QString& text, int maximum,
                     const std::function<ProgressState()>& tick,
                     const std::function<void()>& cancel) override;
};

}  // namespace geolark
