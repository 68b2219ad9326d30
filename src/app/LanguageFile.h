// The interface language file "<id>.lng": an INI text with the sections "Translations" and
// "Messages", section and key names compared without regard to case.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace geolark {

class TLanguageFile {
 public:
  // Reads the file; false when it does not exist or cannot be read (nothing is loaded then).
  bool Load(const std::string& fileName);
  // Parses INI text: UTF-8 when valid, else Windows-1252. Lines that are not a section, a
  // key=value pair or a comment are ignored.
  void Parse(std::string_view text);

  bool Loaded() const { return loaded_; }
  // The value of a key (UTF-8), nullopt when the section or key is absent.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // INI reading with a default: the value when present (even when empty), else `fallback`.
  std::string Read(std::string_view section, std::string_view key, std::string_view fallback) const;

 private:
  bool loaded_ = false;
  std::map<std::string, std::string> values_;  // "section\nkey" in lower case -> value
};

// The texts the program keeps from the "Messages" section for its whole run.
struct TMessageTexts {
  std::string MessageForLogDeletion = "Are you sure to delete the log data?";
  std::string MessageForMappingDeletion = "Are you sure to delete all mapping?";
  std::string MessageForOperation = "Data Operation";
  std::string MessageForCompleted = "Completed!";
  // Names of the logging modes 1 to 4 (index 0 unused).
  std::array<std::string, 5> ModeNames{"", "General", "Working", "Traveling", "Sport"};

  // Reads the eight keys with these texts as defaults; a present empty value is taken as it is.
  void ReadFrom(const TLanguageFile& file);
};

// The Windows language identifier of a locale name such as "de_DE", "de", "zh_TW" or
// "en_US.UTF-8"; 1033 (English, United States) when the locale is not known.
int LanguageIdOfLocale(std::string_view localeName);

}  // namespace geolark
