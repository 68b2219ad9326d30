#include "store/NavFile.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <future>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "store/SafeFile.h"
#include "store/TextForms.h"
#include "store/VectorState.h"

namespace geolark {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Strip(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

GeolarkError LineError(const std::string& fileName, std::size_t line, bool tooLong) {
  if (tooLong) {
    return GeolarkError("ErrorLineTooLong",
                        "Cannot load \"%1\": line %2 is longer than 16382 characters.",
                        {fileName, std::to_string(line)});
  }
  return GeolarkError("ErrorTooManyColumns",
                      "Cannot load \"%1\": line %2 has more than 120 columns.",
                      {fileName, std::to_string(line)});
}

// A line that stops the load: its number (within the text parsed) and the cause.
struct LineFailure {
  std::size_t line;
  bool tooLong;  // else too many columns
};

}  // namespace

namespace {

class NavParser {
 public:
  explicit NavParser(LogData& data) : data_(data) {}

  // One logical line without its terminator; `line` is the number of its first physical line.
  void ParseLine(std::string_view text, std::size_t line) {
    if (text.empty()) return;
    if (text.size() > kMaxNavLineLength) {
      throw LineFailure{line, true};
    }
    std::array<std::string_view, kFieldCount> columns{};
    std::size_t count = 0;
    std::size_t start = 0;
    bool quoted = false;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i <= n; ++i) {
      if (i == n || (text[i] == ',' && !quoted)) {
        if (count < kFieldCount) columns[count] = Strip(text.substr(start, i - start));
        ++count;
        start = i + 1;
      } else if (text[i] == '"') {
        if (quoted && i + 1 < n && text[i + 1] == '"') {
          ++i;  // a doubled quote inside a quoted section
        } else {
          quoted = !quoted;
        }
      }
    }
    if (count > kMaxNavColumns) {
      throw LineFailure{line, false};
    }
    data_.records.push_back(MakeRecord(columns));
  }

 private:
  LogRecord MakeRecord(const std::array<std::string_view, kFieldCount>& c) {
    LogRecord r;
    if (auto dt = ParseNavDateTime(c[0])) r.dateTime = *dt;
    r.SetNull(LogRecord::kLongitudeNull, !ParseNavFloat(c[1], r.longitude));
    r.SetNull(LogRecord::kLatitudeNull, !ParseNavFloat(c[3], r.latitude));
    r.SetNull(LogRecord::kSpeedNull, !ParseNavFloat(c[6], r.speed));
    r.SetNull(LogRecord::kAltitudeNull, !ParseNavInteger(c[5], r.altitude));
    r.SetNull(LogRecord::kModeNull, !ParseNavInteger(c[7], r.mode));
    r.SetNull(LogRecord::kJourneyNull, !ParseNavInteger(c[8], r.journeyIndex));
    r.ew = OneChar(c[2]);
    r.ns = OneChar(c[4]);
    if (!c[9].empty() || !c[10].empty() || !c[11].empty()) {
      RecordTexts t{ParseNavText(c[9], kTextFieldWidth), ParseNavText(c[10], kTextFieldWidth),
                    ParseNavText(c[11], kTextFieldWidth)};
      if (!t.Empty()) {
        r.texts = static_cast<std::uint32_t>(data_.texts.size());
        data_.texts.push_back(std::move(t));
      }
    }
    return r;
  }

  static char OneChar(std::string_view column) {
    if (column.empty()) return 0;
    if (column.size() >= 2 && column.front() == '"' && column.back() == '"') {
      const std::string t = ParseNavText(column, 1);
      return t.empty() ? 0 : t[0];
    }
    return column[0];
  }

  LogData& data_;
};

// Splits nav text into logical lines: CR LF, lone LF or lone CR end a line outside quoted sections.
// Returns the number the next line would have: 1 + the line ends in the text.
template <typename Sink>
std::size_t SplitLines(std::string_view content, Sink&& sink) {
  std::size_t line = 1;
  std::size_t start = 0;
  std::size_t startLine = 1;
  bool quoted = false;
  const char* p = content.data();
  const std::size_t n = content.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = p[i];
    if (c == '"') {
      quoted = !quoted;  // a doubled quote toggles twice: the state is the same
      ++i;
    } else if (c == '\r' || c == '\n') {
      if (quoted) {
        if (c == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
        ++line;
        ++i;
        continue;
      }
      sink(content.substr(start, i - start), startLine);
      if (c == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
      ++i;
      ++line;
      start = i;
      startLine = line;
    } else {
      // Fast path: skip ordinary bytes.
      ++i;
      while (i < n) {
        const char d = p[i];
        if (d == '"' || d == '\r' || d == '\n') break;
        ++i;
      }
    }
  }
  if (start < n) {
    std::string_view last = content.substr(start);
    // CR and LF inside an unterminated quoted section end the file's last line.
    while (!last.empty() && (last.back() == '\r' || last.back() == '\n')) last.remove_suffix(1);
    sink(last, startLine);
  }
  return line;
}

}  // namespace

bool ParseNavFloat(std::string_view column, double& value) {
  value = 0;
  // Quick path for the usual column, an optional sign and digits with at most one ".": the
  // digits as an integer below 2^53 divided by an exact power of ten is the correctly rounded
  // value, the same that from_chars gives.
  {
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::size_t i = 0;
    const std::size_t n = column.size();
    bool negative = false;
    if (i < n && (column[i] == '+' || column[i] == '-')) negative = column[i++] == '-';
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    std::size_t fraction = 0;
    bool point = false;
    bool plain = i < n;
    for (; i < n && plain; ++i) {
      const char c = column[i];
      if (c >= '0' && c <= '9') {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        ++digits;
        if (point) ++fraction;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        plain = false;
      }
    }
    if (plain && digits > 0 && digits <= 15 && fraction <= 22) {
      const double v = static_cast<double>(mantissa) / kTens[fraction];
      value = negative ? -v : v;
      if (value == 0) value = 0;  // no negative zero
      return true;
    }
  }
  char buf[64];
  std::size_t n = 0;
  for (char c : column) {
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'E' || c == 'e' || c == '.') {
      if (n + 2 >= sizeof(buf)) return false;  // no valid number is that long
      buf[n++] = c;
    }
  }
  if (n == 0) return false;
  if (buf[n - 1] == '-' || buf[n - 1] == '.') buf[n++] = '0';
  // [sign] digits [. digits] [(E|e) [sign] digits], at least one mantissa digit
  std::size_t i = 0;
  bool negative = false;
  if (buf[i] == '+' || buf[i] == '-') negative = buf[i++] == '-';
  const std::size_t mantissa = i;
  std::size_t digits = 0;
  while (i < n && buf[i] >= '0' && buf[i] <= '9') ++i, ++digits;
  if (i < n && buf[i] == '.') {
    ++i;
    while (i < n && buf[i] >= '0' && buf[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (buf[i] == 'E' || buf[i] == 'e')) {
    ++i;
    if (i < n && (buf[i] == '+' || buf[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < n && buf[i] >= '0' && buf[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != n) return false;
  // from_chars takes no '+' anywhere but after the exponent mark; the mantissa sign is ours.
  double v = 0;
  auto res = std::from_chars(buf + mantissa, buf + n, v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Too large is no valid number; too small is zero.
    bool tiny = false;
    for (std::size_t k = mantissa; k < n; ++k) {
      if ((buf[k] == 'e' || buf[k] == 'E') && k + 1 < n && buf[k + 1] == '-') tiny = true;
    }
    if (!tiny) return false;
    v = 0;
  } else if (res.ec != std::errc() || res.ptr != buf + n) {
    return false;
  }
  value = negative ? -v : v;
  if (value == 0) value = 0;  // no negative zero
  return true;
}

bool ParseNavInteger(std::string_view column, std::int32_t& value) {
  value = 0;
  if (column.empty()) return false;
  std::size_t i = 0;
  bool negative = false;
  if (column[0] == '+' || column[0] == '-') negative = column[i++] == '-';
  if (i == column.size()) return false;
  std::int64_t v = 0;
  for (; i < column.size(); ++i) {
    const char c = column[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return false;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<std::int32_t>::max()) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

std::string ParseNavText(std::string_view column, std::size_t width) {
  std::string out;
  if (column.size() >= 2 && column.front() == '"' && column.back() == '"') {
    column = column.substr(1, column.size() - 2);
    out.reserve(column.size());
    for (std::size_t i = 0; i < column.size(); ++i) {
      out.push_back(column[i]);
      if (column[i] == '"' && i + 1 < column.size() && column[i + 1] == '"') ++i;
    }
  } else {
    out.assign(column);
  }
  if (out.size() > width) out.resize(width);
  return out;
}

namespace {

// An upper bound of the records in nav text: the lines that hold something. Empty lines (a run of
// line ends) count for nothing, so that a file of blank lines reserves no memory.
std::size_t CountFilledLines(std::string_view content) {
  std::size_t lines = 0;
  bool filled = false;
  for (const char c : content) {
    if (c == '\r' || c == '\n') {
      if (filled) ++lines;
      filled = false;
    } else {
      filled = true;
    }
  }
  return lines + (filled ? 1 : 0);
}

}  // namespace

namespace {

// Hands the pages of a text that a parse has passed back to the system as it goes, so that a long
// log's text and its records never take their full memory at once. Only for a buffer of the
// reader's own that nothing reads behind the parse; whole 2 MB blocks, the size of a huge page.
class PassedTextRelease {
 public:
  explicit PassedTextRelease(std::string_view text) : next_(AlignUp(text.data())) {}

  void Passed(const char* position) {
    if (position - next_ < static_cast<std::ptrdiff_t>(kBlock)) return;
    char* to = AlignDown(position);
    ::madvise(next_, static_cast<std::size_t>(to - next_), MADV_DONTNEED);
    next_ = to;
  }

 private:
  static constexpr std::uintptr_t kBlock = std::uintptr_t{2} << 20;
  static char* AlignUp(const char* p) {
    return reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(p) + kBlock - 1) &
                                   ~(kBlock - 1));
  }
  static char* AlignDown(const char* p) {
    return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(p) & ~(kBlock - 1));
  }
  char* next_;
};

// Parses `content` into `data`, with room for `records` records (counted when 0); returns the
// number of the line after it. With `release`, the text's pages go back as they are passed.
std::size_t ParsePart(std::string_view content, LogData& data, std::size_t records, bool release) {
  ClearUpperVectorState();
  data.records.reserve(records > 0 ? records : CountFilledLines(content));
  NavParser parser(data);
  if (!release) {
    return SplitLines(content, [&](std::string_view line, std::size_t number) {
      parser.ParseLine(line, number);
    });
  }
  PassedTextRelease passed(content);
  return SplitLines(content, [&](std::string_view line, std::size_t number) {
    passed.Passed(line.data());
    parser.ParseLine(line, number);
  });
}

// Where a second part may begin: just after the first line end at or beyond the middle that lies
// outside quoted sections (the quoted state there is the parity of the quotes before it). 0 when
// there is none.
std::size_t SplitPoint(std::string_view content) {
  const std::size_t n = content.size();
  const std::size_t middle = n / 2;
  bool quoted = false;
  for (const char *p = content.data(), *end = content.data() + middle;;) {
    p = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
    if (!p) break;
    quoted = !quoted;
    ++p;
  }
  for (std::size_t i = middle; i < n; ++i) {
    const char c = content[i];
    if (c == '"') {
      quoted = !quoted;
    } else if ((c == '\r' || c == '\n') && !quoted) {
      std::size_t split = i + 1;
      if (c == '\r' && split < n && content[split] == '\n') ++split;
      return split < n ? split : 0;
    }
  }
  return 0;
}

// A file of this size or more is parsed in two parts at once.
constexpr std::size_t kPartsFrom = std::size_t{2} << 20;

int PartsFor(std::size_t bytes) {
  return bytes >= kPartsFrom && std::thread::hardware_concurrency() > 1 ? 2 : 1;
}

// The records of the text's parts, in file order: the first part's, then the second's (empty
// when the text was parsed whole). The first part has room reserved for the second's records.
std::pair<LogData, LogData> ParseParts(std::string_view content, const std::string& fileName,
                                       int parts, bool release = false) {
  // A UTF-8 byte-order mark before the first line is no part of the first date-time.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  std::pair<LogData, LogData> result;
  LogData& first = result.first;
  LogData& second = result.second;
  const std::size_t split = parts > 1 ? SplitPoint(content) : 0;
  if (split == 0) {
    try {
      ParsePart(content, first, 0, release);
    } catch (const LineFailure& f) {
      throw LineError(fileName, f.line, f.tooLong);
    }
    return result;
  }
  // The second part on a thread of its own. Its lines are numbered after the first part's, and
  // a failure of the first part is the one reported.
  const std::string_view head = content.substr(0, split);
  const std::string_view tail = content.substr(split);
  std::promise<std::size_t> tailCount;
  std::future<std::size_t> tailCounted = tailCount.get_future();
  std::optional<LineFailure> secondFailure;
  std::exception_ptr secondError;
  std::thread worker([&] {
    try {
      const std::size_t count = CountFilledLines(tail);
      tailCount.set_value(count);
      ParsePart(tail, second, count, release);
    } catch (const LineFailure& f) {
      secondFailure = f;
    } catch (...) {
      secondError = std::current_exception();
    }
  });
  std::optional<LineFailure> firstFailure;
  std::exception_ptr firstError;
  std::size_t nextLine = 1;
  try {
    const std::size_t count = CountFilledLines(head);
    nextLine = ParsePart(head, first, count + tailCounted.get(), release);
  } catch (const LineFailure& f) {
    firstFailure = f;
  } catch (...) {
    firstError = std::current_exception();
  }
  worker.join();
  if (firstError) std::rethrow_exception(firstError);
  if (firstFailure) throw LineError(fileName, firstFailure->line, firstFailure->tooLong);
  if (secondError) std::rethrow_exception(secondError);
  if (secondFailure) {
    throw LineError(fileName, secondFailure->line + nextLine - 1, secondFailure->tooLong);
  }
  return result;
}

// Appends the second part's records (and their texts) to the first's.
LogData JoinParts(std::pair<LogData, LogData>&& parts) {
  LogData data = std::move(parts.first);
  LogData& second = parts.second;
  if (second.texts.size() > 1) {
    const auto offset = static_cast<std::uint32_t>(data.texts.size() - 1);
    for (LogRecord& r : second.records) {
      if (r.texts != 0) r.texts += offset;
    }
    data.texts.insert(data.texts.end(), std::make_move_iterator(second.texts.begin() + 1),
                      std::make_move_iterator(second.texts.end()));
  }
  data.records.insert(data.records.end(), second.records.begin(), second.records.end());
  return data;
}

}  // namespace

LogData ParseNav(std::string_view content, const std::string& fileName) {
  return ParseNavInParts(content, fileName, PartsFor(content.size()));
}

LogData ParseNavInParts(std::string_view content, const std::string& fileName, int parts) {
  return JoinParts(ParseParts(content, fileName, parts));
}

LogData ReadNavFile(const std::string& fileName) {
  // Only a regular file is read: a FIFO would block and a device such as /dev/zero never end.
  UserText cause;
  const FileHandle file = OpenRegularFile(fileName, cause);
  if (!file) {
    if (errno == ENOENT) return LogData{};
    throw GeolarkError("ErrorCannotLoad", "Cannot load \"%1\": %2.", {fileName, cause});
  }
  try {
    // Read straight into a buffer of the file's size (no copy through a small chunk); a file that
    // grows while it is read takes a larger buffer.
    struct stat st {};
    std::size_t capacity =
        ::fstat(file.get(), &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    capacity = std::max<std::size_t>(capacity + 1, std::size_t{1} << 16);
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t size = 0;
    for (;;) {
      if (size == capacity) {
        auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
        std::memcpy(larger.get(), buffer.get(), size);
        buffer = std::move(larger);
        capacity *= 2;
      }
      const ssize_t got = ::read(file.get(), buffer.get() + size, capacity - size);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        throw GeolarkError("ErrorCannotReadToEnd", "Cannot read \"%1\" to its end: %2.",
                           {fileName, SystemCause(errno)});
      }
      size += static_cast<std::size_t>(got);
    }
    const std::string_view content(buffer.get(), size);
    auto parts = ParseParts(content, fileName, PartsFor(content.size()), true);
    // The text goes before the parts are joined: the two never take memory at once.
    buffer.reset();
    return JoinParts(std::move(parts));
  } catch (const std::bad_alloc&) {
    throw GeolarkError("ErrorLogTooLarge",
                       "Cannot load \"%1\": there is not enough memory for a log of this size.",
                       {fileName});
  } catch (const std::length_error&) {
    throw GeolarkError("ErrorLogTooLarge",
                       "Cannot load \"%1\": there is not enough memory for a log of this size.",
                       {fileName});
  }
}

void AppendNavText(std::string& out, std::string_view text) {
  // The reader splits at commas outside quotes, ends lines at CR and LF and drops a column's
  // outer blanks and tabs: text that holds any of these is quoted so that it reads back whole.
  const bool outerBlank = !text.empty() && (text.front() == ' ' || text.front() == '\t' ||
                                            text.back() == ' ' || text.back() == '\t');
  if (!outerBlank && text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(text);
    return;
  }
  out.push_back('"');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendNavLine(std::string& out, const LogRecord& r, const RecordTexts& t, LineFormat format) {
  AppendNavDateTime(out, r.dateTime);
  out.push_back(',');
  if (!r.IsNull(LogRecord::kLongitudeNull)) AppendFloatText(out, r.longitude);
  out.push_back(',');
  AppendNavText(out, r.EW());
  out.push_back(',');
  if (!r.IsNull(LogRecord::kLatitudeNull)) AppendFloatText(out, r.latitude);
  out.push_back(',');
  AppendNavText(out, r.NS());
  out.push_back(',');
  if (!r.IsNull(LogRecord::kAltitudeNull)) AppendInteger(out, r.altitude);
  out.push_back(',');
  if (!r.IsNull(LogRecord::kSpeedNull)) AppendFloatText(out, r.speed);
  if (format == LineFormat::Nav) {
    out.push_back(',');
    if (!r.IsNull(LogRecord::kModeNull)) AppendInteger(out, r.mode);
    out.push_back(',');
    if (!r.IsNull(LogRecord::kJourneyNull)) AppendInteger(out, r.journeyIndex);
    out.push_back(',');
    AppendNavText(out, t.path);
    out.push_back(',');
    AppendNavText(out, t.filename);
    out.push_back(',');
    AppendNavText(out, t.reserved);
  }
  out.append("\r\n");
}

}  // namespace geolark
