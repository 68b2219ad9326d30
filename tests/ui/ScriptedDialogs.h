// Dialog answers given by script, so that the window's real handlers run in tests. Every dialog
// asked for is recorded; an unexpected one fails the test instead of blocking it.
#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <QtTest/QTest>
#include <deque>
#include <functional>

#include "ui/Dialogs.h"

namespace geolark::test {

class ScriptedDialogs final : public IDialogs {
 public:
  struct Shown {
    QString kind;  // "open", "save", "error", "message", "confirm", "savechanges", "exec",
                   // "progress"
    QString caption;
    QString text;
    bool cancelDefault = false;  // a question whose default answer is Cancel
    QDialog* dialog = nullptr;   // "exec": the dialog, valid only inside whileOpen
  };

  // Answers, taken in order.
  std::deque<QString> files;           // open and save dialogs ("" = cancel)
  std::deque<int> filterIndexes;       // the save dialog's chosen filter entry
  std::deque<bool> confirmations;      // OK / Yes when true
  std::deque<int> execResults;         // results of dialogs of our own
  std::deque<SaveAnswer> saveAnswers;  // answers to "Save changes to NAME?"
  // Runs while a box or dialog is open (after it was recorded, before it answers): what arrives
  // from the event loop meanwhile, such as a log handed over by a second start.
  std::function<void(const Shown&)> whileOpen;
  // Progress dialogs: Cancel is pressed at the tick with this number (-1: never).
  int cancelAtTick = -1;
  std::vector<Shown> shown;

  QStringList Kinds() const {
    QStringList k;
    for (const auto& s : shown) k << s.kind;
    return k;
  }
  QStringList Errors() const {
    QStringList e;
    for (const auto& s : shown) {
      if (s.kind == "error") e << s.text;
    }
    return e;
  }

  QString GetOpenFileName(QWidget*, const QString& caption, const QString&,
                          const QStringList& filters) override {
    shown.push_back({"open", caption, filters.join(";;")});
    return Take(files, "open");
  }
  QString GetSaveFileName(QWidget*, const QString& caption, const QString& fileName,
                          const QStringList&, int* filterIndex, bool) override {
    shown.push_back({"save", caption, fileName});
    if (filterIndex && !filterIndexes.empty()) {
      *filterIndex = filterIndexes.front();
      filterIndexes.pop_front();
    }
    return Take(files, "save");
  }
  void ShowError(QWidget*, const QString& text) override { Open({"error", {}, text}); }
  void ShowMessage(QWidget*, const QString& caption, const QString& text) override {
    Open({"message", caption, text});
  }
  bool Confirm(QWidget*, const QString& caption, const QString& text, bool,
               DefaultAnswer byDefault) override {
    Open({"confirm", caption, text, byDefault == DefaultAnswer::Cancel});
    if (confirmations.empty()) {
      Fail("unexpected confirmation: " + text);
      return false;
    }
    const bool answer = confirmations.front();
    confirmations.pop_front();
    return answer;
  }
  SaveAnswer AskSaveChanges(QWidget*, const QString& caption, const QString& text) override {
    Open({"savechanges", caption, text});
    if (saveAnswers.empty()) {
      Fail("unexpected question: " + text);
      return SaveAnswer::Cancel;
    }
    const SaveAnswer answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
  }
  int Exec(QDialog* dialog) override {
    Open({"exec", {}, {}, false, dialog});
    shown.back().dialog = nullptr;
    if (execResults.empty()) return 0;
    const int r = execResults.front();
    execResults.pop_front();
    return r;
  }
  void ModalProgress(QWidget*, const QString& text, int, const std::function<ProgressState()>& tick,
                     const std::function<void()>& cancel) override {
    Open({"progress", {}, text});
    // Ticks as the real dialog does, with events handled between them, until the work ends.
    for (int n = 0;; ++n) {
      if (tick().done) return;
      if (n == cancelAtTick && cancel) cancel();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
      if (n > 200000) {
        Fail("progress dialog never ended: " + text);
        return;
      }
    }
  }

 private:
  void Open(const Shown& s) {
    shown.push_back(s);
    if (whileOpen) whileOpen(s);
  }
  static void Fail(const QString& message) {
    QTest::qFail(message.toUtf8().constData(), __FILE__, __LINE__);
  }
  QString Take(std::deque<QString>& queue, const char* kind) {
    if (queue.empty()) {
      Fail(QString("unexpected %1 dialog").arg(kind));
      return {};
    }
    QString v = queue.front();
    queue.pop_front();
    return v;
  }
};

}  // namespace geolark::test
