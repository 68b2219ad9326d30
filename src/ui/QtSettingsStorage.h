// The settings in an INI file of the user's configuration folder, named after the application
// title; value names are found without regard to case.
#pragma once

#include <QSettings>
#include <QString>
#include <memory>

#include "app/Settings.h"

namespace geolark {

class TQtSettingsStorage final : public ISettingsStorage {
 public:
  // The file "<configuration folder>/Geolark/<appTitle>.ini".
  explicit TQtSettingsStorage(const QString& appTitle);
  // Any INI file (tests).
  static std::unique_ptr<TQtSettingsStorage> AtPath(const QString& fileName);

  QString FileName() const { return settings_->fileName(); }
  // The file exists but cannot be read.
  bool Unreadable() const { return unreadable_; }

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

  std::unique_ptr<QSettings> settings_;
  bool unreadable_ = false;
};

}  // namespace geolark
