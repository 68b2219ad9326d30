// Settings read at start and the interface language file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <variant>

#include "app/LanguageFile.h"
#include "app/Settings.h"

namespace geolark {
namespace {

// Settings held in memory; a value stored with another type than asked throws as a real
// storage does.
class MemoryStorage : public ISettingsStorage {
 public:
  using Value = std::variant<int, double, std::string>;
  // Each setting name maps to a value of one of three types.
  std::map<std::string, Value> values;
  // The names in the order they were written, repeats kept, so tests can check the write order.
  std::vector<std::string> written;

  // Storage with no values counts as absent, which is how the first start is recognised.
  bool Exists() override { return !values.empty(); }
  std::optional<int> ReadInteger(std::string_view n) override { return Read<int>(n); }
  std::optional<double> ReadDouble(std::string_view n) override { return Read<double>(n); }
  std::optional<std::string> ReadString(std::string_view n) override {
    return Read<std::string>(n);
  }
  void WriteInteger(std::string_view n, int v) override { Write(n, v); }
  void WriteDouble(std::string_view n, double v) override { Write(n, v); }
  void WriteString(std::string_view n, std::string_view v) override { Write(n, std::string(v)); }

 private:
  template <typename T>
  std::optional<T> Read(std::string_view name) {
    const auto it = values.find(std::string(name));
    if (it == values.end()) return std::nullopt;
    // A stored type other than the one asked for throws with the setting's name, as real storage
    // does.
    if (!std::holds_alternative<T>(it->second)) throw SettingsTypeError(std::string(name));
    return std::get<T>(it->second);
  }
  void Write(std::string_view name, Value v) {
    values[std::string(name)] = std::move(v);
    written.emplace_back(name);
  }
};

TEST(LoadSettings, FirstStartWritesTheDefaultsInOrder) {
  // Unary + turns each captureless lambda into a plain function pointer, so both branches of ?:
  // have the same type.
  for (const bool earthInstalled : {false, true}) {
    MemoryStorage storage;
    TSettings s;
    LoadSettings(
        storage, s,
        earthInstalled ? +[](std::string_view) { return true; }
                       : +[](std::string_view) { return false; });
    std::vector<std::string> expected = {"TimeZoneDifferent", "RecordInterval", "MesureUnit",
                                         "DayLightSavingTime"};
    // GoogleEarthPath is written only when the check reports the program installed, and it comes
    // last.
    if (earthInstalled) expected.push_back("GoogleEarthPath");
    EXPECT_EQ(storage.written, expected);
    EXPECT_EQ(std::get<double>(storage.values["DayLightSavingTime"]), 0.0);
    EXPECT_EQ(s.GoogleEarthPath, kDefaultGoogleEarthPath);
    EXPECT_EQ(s.RecordInterval, 1);
  }
}

// DayLightSavingTime is stored as a string, so reading it throws; the settings read after it keep
// their defaults, while MapsBase is read on its own and still arrives.
TEST(LoadSettings, AWrongTypeEndsTheReadingThere) {
  MemoryStorage storage;
  storage.values = {{"TimeZoneDifferent", 8},
                    {"DayLightSavingTime", std::string("3.5")},
                    {"MesureUnit", 2},
                    {"GoogleEarthPath", std::string("/x/earth")},
                    {"MapsBase", std::string("http://maps.example")}};
  TSettings s;
  LoadSettings(storage, s, nullptr);
  EXPECT_EQ(s.TimeZoneDifferent, 8);
  EXPECT_EQ(s.RecordInterval, 1);  // absent: the default
  EXPECT_EQ(s.DayLightSavingTime, 0.0);
  EXPECT_EQ(s.MesureUnit, 0);
  EXPECT_EQ(s.GoogleEarthPath, "");
  EXPECT_EQ(s.MapsBase, "http://maps.example");  // read on its own
  // Storage that exists is never written at start, even when a read fails.
  EXPECT_TRUE(storage.written.empty());
}

TEST(LanguageFile, OnlyARegularFileIsRead) {
  // mkdtemp replaces the XXXXXX in this array in place, so it must be a writable char array rather
  // than a literal.
  char folder[] = "/tmp/geolark-lng-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/1031.lng";
  const std::string file = std::string(folder) + "/1036.lng";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    std::ofstream out(file, std::ios::binary);
    out << "[Translations]\nButtonOpenFile.Hint=Ouvrir\n";
  }
  TLanguageFile f;
  EXPECT_FALSE(f.Load(fifo));  // would block for ever if it were opened for reading
  // A folder and a missing file are refused like the FIFO.
  EXPECT_FALSE(f.Load(folder));
  EXPECT_FALSE(f.Load(std::string(folder) + "/missing.lng"));
  ASSERT_TRUE(f.Load(file));
  EXPECT_EQ(f.Value("Translations", "ButtonOpenFile.Hint"), "Ouvrir");
  std::filesystem::remove_all(folder);
}

TEST(LanguageFile, KeysWithoutRegardToCaseEmptyValuesAndBrokenLines) {
  TLanguageFile f;
  // The text starts with a UTF-8 byte order mark, uses CRLF line ends, and has a lower-case
  // section and key, a value with spaces around it, an empty value and lines without a key or an
  // equals sign. "Fu\xDF" is closed before "ball" because a hex escape would otherwise take the
  // hex digits "ba" as well.
  f.Parse(
      "\xEF\xBB\xBF; a comment\r\n"
      "garbage line without equals\r\n"
      "[translations]\r\n"
      "buttondownload.caption = Fetch \r\n"
      "LabelFrom.Caption=\r\n"
      "=no key\r\n"
      "[MESSAGES]\r\n"
      "MessageForCompleted=\r\n"
      "ModeSport=Fu\xDF"
      "ball\r\n");  // Windows-1252, not UTF-8
  EXPECT_EQ(f.Value("Translations", "ButtonDownload.Caption"), "Fetch");
  EXPECT_EQ(f.Value("Translations", "LabelFrom.Caption"), "");
  // An empty value is returned as "", while a key that does not exist gives nullopt.
  EXPECT_EQ(f.Value("Translations", "ButtonDownload.Hint"), std::nullopt);
  TMessageTexts m;
  m.ReadFrom(f);
  EXPECT_EQ(m.MessageForCompleted, "");  // present and empty: taken as it is
  EXPECT_EQ(m.MessageForOperation, "Data Operation");
  // The Windows-1252 byte 0xDF comes back as its two-byte UTF-8 form.
  EXPECT_EQ(m.ModeNames[4],
            "Fu\xC3\x9F"
            "ball");
  EXPECT_EQ(m.ModeNames[1], "General");
}

TEST(LanguageFile, LanguageIdentifiersOfLocales) {
  // Locales map to Windows language identifiers: region and language together decide (de_AT
  // differs from de_DE), a language alone takes its main identifier, the codeset and @modifier are
  // ignored, and C, empty or unknown locales fall back to 1033, the en_US identifier.
  const std::pair<const char*, int> cases[] = {
      {"en_US.UTF-8", 1033}, {"de_DE.UTF-8", 1031}, {"de_AT", 3079}, {"de", 1031},
      {"fr_FR@euro", 1036},  {"zh_TW", 1028},       {"C", 1033},     {"", 1033},
      {"xx_YY", 1033}};
  for (const auto& [locale, id] : cases) EXPECT_EQ(LanguageIdOfLocale(locale), id) << locale;
}

}  // namespace
}  // namespace geolark
