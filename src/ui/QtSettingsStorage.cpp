/*
 * Keeps an INI settings file behind a private working copy. Open copies the file into a temporary
 * folder, reading it only through a regular-file handle and only up to 4 MiB, and QSettings then
 * reads and writes that copy alone. Reads find the stored spelling of a name without regard to
 * case and check the value's type, throwing SettingsTypeError on a mismatch; doubles are kept as
 * 8-byte arrays. Each write changes the copy, syncs it, reads its bytes back and replaces the real
 * file atomically. A file that cannot be read gives empty settings, and when it is a regular file,
 * writes to it are refused.
 */
#include "ui/QtSettingsStorage.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <bit>
#include <cerrno>
#include <cstring>

#include "store/AtomicFile.h"
#include "store/NavFile.h"
#include "store/SafeFile.h"
#include "ui/Translations.h"

namespace geolark {

TQtSettingsStorage::TQtSettingsStorage(const QString& appTitle) {
  const QString folder =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Geolark";
  // The folder is not created here; Write makes it before the first write.
  Open(folder + '/' + appTitle + ".ini");
}

std::unique_ptr<TQtSettingsStorage> TQtSettingsStorage::AtPath(const QString& fileName) {
  // The default constructor is private, so std::make_unique cannot reach it and a plain new is
  // used.
  std::unique_ptr<TQtSettingsStorage> s(new TQtSettingsStorage());
  s->Open(fileName);
  return s;
}

void TQtSettingsStorage::Open(const QString& fileName) {
  fileName_ = fileName;
  unreadable_ = false;
  keepUnwritten_ = false;
  problem_.clear();
  // Open resets every flag first. A new QTemporaryDir removes the previous one's folder when it
  // replaces it, because auto-removal is on by default.
  work_ = std::make_unique<QTemporaryDir>();
  const QString copy = work_->filePath(QStringLiteral("settings.ini"));
  UserText cause;
  const std::string local = QFile::encodeName(fileName).toStdString();
  FileHandle in = OpenRegularFile(local, cause);
  // A missing file (ENOENT) is not a problem: the settings start empty and the file is created on
  // the first write.
  if (!in && errno != ENOENT) {
    unreadable_ = true;
    problem_ = UiText(cause);
    struct stat st {};
    // The file is kept from writes only when the path itself is a regular file; lstat does not
    // follow links. A link, FIFO or device in its place is therefore replaced by the next write.
    keepUnwritten_ = ::lstat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  } else if (in) {
    QFile source;
    QFile target(copy);
    constexpr qint64 kMaxSettingsBytes = 4 * 1024 * 1024;
    // The size is tested before the target is opened, so an oversized file never reaches the copy.
    // For example, 5,242,880 bytes is more than 4,194,304 and fails here.
    if (!source.open(in.get(), QIODevice::ReadOnly) || source.size() > kMaxSettingsBytes ||
        !target.open(QIODevice::WriteOnly) || target.write(source.readAll()) < 0) {
      unreadable_ = true;
      keepUnwritten_ = true;
      // The size test is repeated to choose the message; any other failure reports the source's
      // own error string.
      problem_ = source.size() > kMaxSettingsBytes
                     ? UiText("CauseSettingsTooLarge", "it is too large")
                     : source.errorString();
      // Any partial copy is deleted, so QSettings below starts from nothing.
      target.remove();
    }
  }
  // This runs in every case, even when no copy exists, so reads and writes always have a QSettings
  // to work on.
  settings_ = std::make_unique<QSettings>(copy, QSettings::IniFormat);
  if (!unreadable_ && settings_->status() != QSettings::NoError) {
    unreadable_ = true;
    keepUnwritten_ = true;
    problem_ = UiText("CauseNotSettings", "it is no settings file");
  }
}
bool TQtSettingsStorage::Exists() {
  // This is false for an unreadable file even though it exists, and false for a file with no keys.
  return !unreadable_ && !settings_->allKeys().isEmpty();
}

QString TQtSettingsStorage::KeyOf(std::string_view name) const {
  const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  const QStringList keys = settings_->childKeys();
  // Only the top-level keys are searched, and the first case-insensitive match wins. For example,
  // with "Unit" stored, "unit" returns "Unit".
  for (const QString& k : keys) {
    if (k.compare(wanted, Qt::CaseInsensitive) == 0) return k;
  }
  return wanted;
}

std::optional<int> TQtSettingsStorage::ReadInteger(std::string_view name) {
  const QVariant v = settings_->value(KeyOf(name));
  if (!v.isValid()) return std::nullopt;
  // Byte arrays are how doubles are stored, so a name holding a double cannot be read as an
  // integer.
  if (v.typeId() == QMetaType::QByteArray) throw SettingsTypeError(std::string(name));
  bool ok = false;
  // The text is trimmed, so " 42 " gives 42, while "4.2" fails and throws.
  const int value = v.toString().trimmed().toInt(&ok);
  if (!ok) throw SettingsTypeError(std::string(name));
  return value;
}

std::optional<double> TQtSettingsStorage::ReadDouble(std::string_view name) {
  // Stored as the 8 bytes of the IEEE double, low byte first.
  const QVariant v = settings_->value(KeyOf(name));
  if (!v.isValid()) return std::nullopt;
  if (v.typeId() != QMetaType::QByteArray) throw SettingsTypeError(std::string(name));
  const QByteArray bytes = v.toByteArray();
  if (bytes.size() != 8) throw SettingsTypeError(std::string(name));
  std::uint64_t bits = 0;
  // Each pass shifts the earlier bytes up by one byte, so bytes[0] ends lowest. For example, 00 00
  // 00 00 00 00 F0 3F gives 0x3FF0000000000000, which is 1.0.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(bytes[i]);
  return std::bit_cast<double>(bits);
}

std::optional<std::string> TQtSettingsStorage::ReadString(std::string_view name) {
  const QVariant v = settings_->value(KeyOf(name));
  if (!v.isValid()) return std::nullopt;
  if (v.typeId() == QMetaType::QByteArray) throw SettingsTypeError(std::string(name));
  // A list (a value with commas read back by QSettings) is joined again.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(',').toStdString();
  return v.toString().toStdString();
}

void TQtSettingsStorage::Write(std::string_view name, const QVariant& value) {
  const std::string file = fileName_.toStdString();
  // The refusal comes before the working copy is touched, so the copy stays as it was read.
  if (keepUnwritten_) {
    throw GeolarkError("ErrorSettingsKept",
                       "Cannot write the settings file %1: it could not be read (%2), so it is not "
                       "written over",
                       {file, problem_.toStdString()});
  }
  const QString key = KeyOf(name);
  const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  // One value under one spelling: the one already stored keeps its name.
  settings_->setValue(key.isEmpty() ? wanted : key, value);
  settings_->sync();
  QFile copy(settings_->fileName());
  // After sync, the copy is reopened to get the full INI text that will replace the real file.
  if (settings_->status() != QSettings::NoError || !copy.open(QIODevice::ReadOnly)) {
    throw GeolarkError("ErrorSettingsNotWritten",
                       "Cannot write the settings file %1: access denied or disk full", {file});
  }
  const QByteArray bytes = copy.readAll();
  // A folder that cannot be made shows up as the atomic write's error below.
  QDir().mkpath(QFileInfo(fileName_).absolutePath());
  try {
    WriteFileAtomically(
        QFile::encodeName(fileName_).toStdString(),
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  } catch (const GeolarkError& e) {
    // The error is rethrown with the settings file's name added.
    throw GeolarkError("ErrorSettingsCannotWrite", "Cannot write the settings file %1: %2",
                       {file, e.Message()});
  }
}
void TQtSettingsStorage::WriteInteger(std::string_view name, int value) {
  Write(name, value);
}

void TQtSettingsStorage::WriteDouble(std::string_view name, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  QByteArray bytes(8, '\0');
  // Byte i takes bits 8*i to 8*i+7, which is the low-first order ReadDouble reverses. For example,
  // 1.0 gives 00 00 00 00 00 00 F0 3F.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  Write(name, bytes);
}

void TQtSettingsStorage::WriteString(std::string_view name, std::string_view value) {
  Write(name, QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

}  // namespace geolark
