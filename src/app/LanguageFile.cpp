/*
 * Reads a language file of at most 4 MiB, drops a UTF-8 byte order mark, decodes it and parses it
 * line by line into one map. Each key in the map is the lower-cased section and key joined by a
 * newline. Value and Read look keys up in that same form, so case never matters. TMessageTexts
 * pulls its texts from the "Messages" section through Read. LanguageIdOfLocale maps a locale name
 * to a Windows language identifier from a fixed table.
 */
#include "app/LanguageFile.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "store/SafeFile.h"
#include "store/TextForms.h"

namespace geolark {
namespace {

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A carriage return is trimmed only at the end, which removes the CR of CR LF line ends.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// Lines are split at newlines, so neither part can hold one, and the joined key stays unambiguous.
std::string KeyOf(std::string_view section, std::string_view key) {
  return Lower(section) + '\n' + Lower(key);
}

}  // namespace

// A read error other than EINTR, or a file over the limit, returns false before Parse, so loaded_
// stays false. EINTR only repeats the read.
bool TLanguageFile::Load(const std::string& fileName) {
  // Only a regular file is read (a FIFO or device of that name would block the start), and only
  // as much as a language file can sensibly hold.
  constexpr std::size_t kMaxSize = 4u << 20;
  UserText cause;
  const FileHandle fd = OpenRegularFile(fileName, cause);
  if (!fd) return false;
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // The check runs after each append, so a file of exactly 4 MiB (4194304 bytes) is accepted and
    // one byte more fails.
    if (text.size() > kMaxSize) return false;
  }
  Parse(text);
  return true;
}

void TLanguageFile::Parse(std::string_view raw) {
  if (raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
  const std::string text = DecodeLogText(raw);
  // Set even when the text holds no usable line.
  loaded_ = true;
  std::string section;
  std::size_t pos = 0;
  // The <= lets a last line without a newline be read. For "a\n" (size 2), the first pass takes
  // "a" and sets pos to 2. The second pass takes an empty line and skips it, which sets pos to 3
  // and ends the loop.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // A header without ']' leaves the previous section in force; "[ Messages ]" becomes
      // "Messages", and text after ']' is ignored.
      if (close != std::string_view::npos) section = std::string(Trim(line.substr(1, close - 1)));
      continue;
    }
    const std::size_t eq = line.find('=');
    // Pairs that come before any section header are dropped.
    if (eq == std::string_view::npos || section.empty()) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    const std::string k = KeyOf(section, key);
    // The first occurrence of a key counts, as INI readers take it.
    values_.try_emplace(k, std::string(Trim(line.substr(eq + 1))));
  }
}

// Returns a copy of the stored value, so the caller never refers into the map.
std::optional<std::string> TLanguageFile::Value(std::string_view section,
                                                std::string_view key) const {
  const auto it = values_.find(KeyOf(section, key));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

// A key present with an empty value gives the empty string, not the fallback.
std::string TLanguageFile::Read(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  auto v = Value(section, key);
  return v ? *v : std::string(fallback);
}

// The current members serve as fallbacks, so a second call with another file keeps the values of
// the first wherever the second lacks a key.
void TMessageTexts::ReadFrom(const TLanguageFile& file) {
  constexpr std::string_view kSection = "Messages";
  MessageForLogDeletion = file.Read(kSection, "MessageForLogDeletion", MessageForLogDeletion);
  MessageForMappingDeletion =
      file.Read(kSection, "MessageForMappingDeletion", MessageForMappingDeletion);
  MessageForOperation = file.Read(kSection, "MessageForOperation", MessageForOperation);
  MessageForCompleted = file.Read(kSection, "MessageForCompleted", MessageForCompleted);
  constexpr std::string_view kModeKeys[] = {"ModeGeneral", "ModeWorking", "ModeTraveling",
                                            "ModeSport"};
  // kModeKeys[i] fills ModeNames[i + 1]; index 0 is never touched.
  for (std::size_t i = 0; i < 4; ++i) {
    ModeNames[i + 1] = file.Read(kSection, kModeKeys[i], ModeNames[i + 1]);
  }
}

int LanguageIdOfLocale(std::string_view name) {
  // Drop the encoding and modifier ("de_DE.UTF-8@euro").
  name = name.substr(0, std::min(name.find('.'), name.find('@')));
  struct Entry {
    std::string_view locale;
    int id;
  };
  // Full locale names first; a bare language falls back to its primary country below.
  static constexpr Entry kIds[] = {
      {"en_US", 1033}, {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105}, {"en_NZ", 5129},
      {"en_IE", 6153}, {"en_ZA", 7177}, {"de_DE", 1031}, {"de_CH", 2055}, {"de_AT", 3079},
      {"de_LU", 4103}, {"fr_FR", 1036}, {"fr_BE", 2060}, {"fr_CA", 3084}, {"fr_CH", 4108},
      {"it_IT", 1040}, {"it_CH", 2064}, {"es_ES", 3082}, {"es_MX", 2058}, {"es_AR", 11274},
      {"pt_BR", 1046}, {"pt_PT", 2070}, {"nl_NL", 1043}, {"nl_BE", 2067}, {"sv_SE", 1053},
      {"da_DK", 1030}, {"nb_NO", 1044}, {"nn_NO", 2068}, {"fi_FI", 1035}, {"pl_PL", 1045},
      {"cs_CZ", 1029}, {"sk_SK", 1051}, {"hu_HU", 1038}, {"ro_RO", 1048}, {"ru_RU", 1049},
      {"uk_UA", 1058}, {"el_GR", 1032}, {"tr_TR", 1055}, {"he_IL", 1037}, {"ar_SA", 1025},
      {"ja_JP", 1041}, {"ko_KR", 1042}, {"zh_TW", 1028}, {"zh_CN", 2052}, {"zh_HK", 3076},
      {"zh_SG", 4100}, {"th_TH", 1054}, {"vi_VN", 1066}, {"id_ID", 1057}, {"ms_MY", 1086},
      {"hi_IN", 1081}, {"bg_BG", 1026}, {"hr_HR", 1050}, {"sl_SI", 1060}, {"et_EE", 1061},
      {"lv_LV", 1062}, {"lt_LT", 1063}, {"ca_ES", 1027}, {"is_IS", 1039}, {"sr_RS", 9242},
  };
  for (const auto& e : kIds) {
    if (e.locale == name) return e.id;
  }
  // Falls back to the first table entry with the same language, so "de" gives 1031 (de_DE) and
  // "en_IN" gives 1033 (en_US). A name such as "C" matches no entry and gets 1033.
  const std::string_view language = name.substr(0, name.find('_'));
  for (const auto& e : kIds) {
    if (e.locale.substr(0, e.locale.find('_')) == language) return e.id;
  }
  return 1033;
}

}  // namespace geolark
