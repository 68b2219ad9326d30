// Runs a script in a web page and waits (at most 5 seconds) for its result, as text.
#pragma once

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>

namespace geolark::test {

inline QString RunScript(QWebEnginePage* page, const QString& script) {
  QString result;
  QEventLoop loop;
  page->runJavaScript(script, [&](const QVariant& v) {
    result = v.toString();
    loop.quit();
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  return result;
}

}  // namespace geolark::test
