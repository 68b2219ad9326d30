// The nav file: a header-less CSV log, one record per line.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/LogRecord.h"
#include "store/UserText.h"

namespace geolark {

// Records and their texts as a reader produced them, in file order. texts[0] is the empty entry.
struct LogData {
  std::vector<LogRecord> records;
  std::vector<RecordTexts> texts{RecordTexts{}};
};

// A failure the user can act on; the message names the file and the cause.
class GeolarkError : public std::runtime_error {
 public:
  // A message in English only.
  explicit GeolarkError(const std::string& english)
      : std::runtime_error(english), message_(english) {}
  explicit GeolarkError(const char* english) : GeolarkError(std::string(english)) {}
  // A message the window shows in the user's language (see UserText); what() is its English.
  explicit GeolarkError(UserText message)
      : std::runtime_error(message.English()), message_(std::move(message)) {}
  // The same, keyed: `english` is the text with %1, %2, ... standing for `args` in order.
  GeolarkError(const char* key, const char* english, std::vector<UserText> args)
      : GeolarkError(UserText(key, english, std::move(args))) {}

  const UserText& Message() const { return message_; }

 private:
  UserText message_;
};

inline constexpr std::size_t kMaxNavColumns = 120;
inline constexpr std::size_t kMaxNavLineLength = 16382;

// Reads nav text by the format's rules. `fileName` only names the source in error messages.
// Throws GeolarkError naming the file and line for a line of more than 120 columns or more than
// 16382 characters.
LogData ParseNav(std::string_view content, const std::string& fileName);
// The same, parsed in up to `parts` parts at once (a large file's two halves): the same result.
LogData ParseNavInParts(std::string_view content, const std::string& fileName, int parts);

// Reads a nav file. A file that does not exist gives an empty log (no error); a file that cannot
// be read to its end throws GeolarkError.
LogData ReadNavFile(const std::string& fileName);

// Conversions of one column (already stripped of outer blanks and tabs), exposed for tests.
bool ParseNavFloat(std::string_view column, double& value);
bool ParseNavInteger(std::string_view column, std::int32_t& value);
std::string ParseNavText(std::string_view column, std::size_t width);

// The nav and csv line forms. Every line ends with CR LF.
enum class LineFormat { Nav, Csv };
void AppendNavLine(std::string& out, const LogRecord& record, const RecordTexts& texts,
                   LineFormat format = LineFormat::Nav);

// A text field as the nav writer puts it: as stored, or enclosed in double quotes (inner quotes
// doubled) when it holds a comma, a double quote, CR or LF, or begins or ends with a blank or a
// tab, so that it reads back unchanged.
void AppendNavText(std::string& out, std::string_view text);

}  // namespace geolark
