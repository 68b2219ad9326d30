// Prints "FILE TYPE" for each file as the desktop's shared-mime-info database names it (by name
// and content, as a file manager does).
#include <QCoreApplication>
#include <QMimeDatabase>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QMimeDatabase db;
  for (int i = 1; i < argc; ++i) {
    const QString file = QString::fromLocal8Bit(argv[i]);
    std::printf("%s %s\n", argv[i], qPrintable(db.mimeTypeForFile(file).name()));
  }
  return 0;
}
