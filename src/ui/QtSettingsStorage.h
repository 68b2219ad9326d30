// The settings in an INI file of the user's configuration folder, named after the application
// title; value names are found without regard to case.
//
// The file is read only when it is a regular file (a link to one is followed), without waiting on
// a FIFO or device in its place; anything else gives the defaults and Unreadable(). The values
// live in a private working copy, and every write replaces the file as a whole with a new regular
// file (written beside it, then renamed): a link or FIFO in its place is replaced, never written
// through.
#pragma once

#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "app/Settings.h"

namespace geolark {

class TQtSettingsStorage final : public ISettingsStorage {
 public:
  // The file "<configuration folder>/Geolark/<appTitle>.ini".
  explicit TQtSettingsStorage(const QString& appTitle);
  // Any INI file (tests).
  static std::unique_ptr<TQtSettingsStorage> AtPath(const QString& fileName);

  QString FileName() const { return fileName_; }
  // The file exists but cannot be read; Problem() says why.
  bool Unreadable() const { return unreadable_; }
  QString Problem() const { return problem_; }

  bool Exists() override;
  std::optional<int> ReadInteger(std::string_view name) override;
  std::optional<double> ReadDouble(std::string_view name) override;
  std::optional<std::string> ReadString(std::string_view name) override;
  // Writes reach the file at once; a failure throws GeolarkError naming the file.
  void WriteInteger(std::string_view name, int value) override;
  void WriteDouble(std::string_view name, double value) override;
  void WriteString(std::string_view name, std::string_view value) override;

 private:
  TQtSettingsStorage() = default;
  void Open(const QString& fileName);
  QString KeyOf(std::string_view name) const;  // the stored spelling, or the name itself
  void Write(std::string_view name, const QVariant& value);

  QString fileName_;
  std::unique_ptr<QTemporaryDir> work_;  // holds the working copy QSettings reads and writes
  std::unique_ptr<QSettings> settings_;
  bool unreadable_ = false;
  bool keepUnwritten_ = false;  // a regular file that could not be read is not written over
  QString problem_;
};

}  // namespace geolark
