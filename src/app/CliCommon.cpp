/*
 * Shared command-line helpers that remove options from the argument list as they read them, so
 * whatever is left is the positional arguments plus anything unrecognised. A command should take
 * every option it knows before calling RejectUnknownOptions, or that call refuses the options not
 * yet taken. TakeSelection turns the selection options into a Selection. OpenLog loads the file,
 * reports skipped points and hands the Selection to ApplySelection, which picks one of the data
 * module's Select calls. WriteOut, PrintOut and FinishOutput turn a short or failed write on
 * standard output into a GeolarkError.
 */
#include "app/CliCommon.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace geolark::cli {

const char* const kSelectionHelp =
    "LOG is a nav log or a GPX, KML, NMEA or TCX track (its content tells which). A track's\n"
    "times become log times as universal time plus --timezone hours where a command has it.\n\n"
    "SELECTION (default: all named modes, MODE above 0):\n"
    "  --mode N                 one logging mode (1 General, 2 Working, 3 Traveling, 4 Sport)\n"
    "  --mode N --journey J     one journey of that mode\n"
    "  --poi                    the points of interest (MODE -1)\n"
    "  --range \"yyyy/mm/dd hh:nn:ss\" \"yyyy/mm/dd hh:nn:ss\" [--speed OVER LOWER]\n"
    "                           every record in the date-time range (both ends included) whose\n"
    "                           speed, rounded half to even, lies in OVER..LOWER (default 0 200)\n";

namespace {

[[noreturn]] void OutputFailed(int error) {
  // An error of 0 means the stream failed without setting errno, so the message names the stream
  // instead of strerror(0).
  throw GeolarkError(std::string("Cannot write the output: ") +
                     (error ? std::strerror(error) : "the output stream failed") + ".");
}

}  // namespace

void WriteOut(std::string_view text) {
  if (text.empty()) return;
  // errno is cleared so that a value left over from an earlier call is not reported as the cause
  // of this write's failure.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) OutputFailed(errno);
}

void PrintOut(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  errno = 0;
  const int n = std::vprintf(format, args);
  va_end(args);
  if (n < 0) OutputFailed(errno);
}

void FinishOutput() {
  errno = 0;
  // fflush can succeed even when an earlier buffered write already failed; ferror catches that
  // sticky error flag, so nothing lost goes unreported.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) OutputFailed(errno);
}

std::optional<std::string> TakeOption(Args& args, std::string_view name) {
  auto values = TakeOptionValues(args, name, 1);
  if (values.empty()) return std::nullopt;
  return values[0];
}

std::vector<std::string> TakeOptionValues(Args& args, std::string_view name, std::size_t count) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Only the first occurrence is taken; a repeated option stays in args, and
    // RejectUnknownOptions later refuses it.
    if (args[i] != name) continue;
    // Example with count 2: for {"--range","a"}, i is 0 and 0+2 >= 2, so it throws; for
    // {"--range","a","b"}, 2 >= 3 is false and the values are "a" and "b".
    if (i + count >= args.size()) {
      throw UsageError(std::string(name) + " needs " + std::to_string(count) +
                       (count == 1 ? " value" : " values"));
    }
    std::vector<std::string> values(args.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                    args.begin() + static_cast<std::ptrdiff_t>(i + 1 + count));
    // The name and its values are erased together, so they cannot be read again as positional
    // arguments or options.
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
               args.begin() + static_cast<std::ptrdiff_t>(i + 1 + count));
    return values;
  }
  return {};
}

bool TakeFlag(Args& args, std::string_view name) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

bool WantsHelp(const Args& args) {
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

int ToInt(const std::string& text, std::string_view what) {
  std::int32_t v = 0;
  if (!ParseNavInteger(text, v)) {
    throw UsageError(std::string(what) + " must be a whole number, not \"" + text + "\"");
  }
  return v;
}

void RejectUnknownOptions(const Args& args) {
  for (const auto& a : args) {
    // Only words starting with two dashes count as options; single-dash words such as "-1" or "-h"
    // pass through.
    if (a.size() > 1 && a[0] == '-' && a[1] == '-') throw UsageError("unknown option " + a);
  }
}

Selection TakeSelection(Args& args) {
  Selection s;
  // Every selection option is taken before the combination is checked, so each is removed from
  // args even when the combination is refused.
  const auto mode = TakeOption(args, "--mode");
  const auto journey = TakeOption(args, "--journey");
  const bool poi = TakeFlag(args, "--poi");
  const auto range = TakeOptionValues(args, "--range", 2);
  const auto speed = TakeOptionValues(args, "--speed", 2);
  // Only mode, poi and range are counted as kinds; journey and speed only refine one of them and
  // are checked on the next lines.
  const int kinds = (mode ? 1 : 0) + (poi ? 1 : 0) + (range.empty() ? 0 : 1);
  if (kinds > 1) throw UsageError("give one selection: --mode, --poi or --range");
  if (journey && !mode) throw UsageError("--journey needs --mode");
  if (!speed.empty() && range.empty()) throw UsageError("--speed goes with --range");
  if (mode) {
    s.mode = ToInt(*mode, "--mode");
    s.kind = kFilterMode;
    if (journey) {
      s.journey = ToInt(*journey, "--journey");
      s.kind = kFilterJourney;
    }
  } else if (poi) {
    s.kind = kFilterPoi;
  } else if (!range.empty()) {
    s.kind = kFilterRange;
    const auto start = ParseNavDateTime(range[0]);
    const auto end = ParseNavDateTime(range[1]);
    if (!start || !end) {
      throw UsageError("--range takes two date-times \"yyyy/mm/dd hh:nn:ss\", not \"" + range[0] +
                       "\" \"" + range[1] + "\"");
    }
    s.start = *start;
    s.end = *end;
    // Without --speed, the Selection defaults of 0 and 200 stay, matching the help text.
    if (!speed.empty()) {
      s.speedOver = ToInt(speed[0], "--speed OVER");
      s.speedLower = ToInt(speed[1], "--speed LOWER");
    }
  }
  return s;
}

int ParseUnit(std::string_view text) {
  if (text == "metric") return 0;
  if (text == "imperial") return 1;
  if (text == "nautical") return 2;
  throw UsageError("--unit takes metric, imperial or nautical, not \"" + std::string(text) + "\"");
}

void ApplySelection(TdmGeolark& dm, const Selection& s) {
  switch (s.kind) {
    case kFilterPoi:
      dm.SelectPointsOfInterest();
      break;
    case kFilterMode:
      dm.SelectMode(s.mode);
      break;
    case kFilterJourney:
      dm.SelectJourney(s.mode, s.journey);
      break;
    case kFilterRange:
      dm.SelectRange(s.start, s.end, s.speedOver, s.speedLower);
      break;
    // kFilterAll, and any kind not listed above, selects all named modes.
    default:
      dm.SelectAllModes();
      break;
  }
}

void OpenLog(TdmGeolark& dm, const std::string& fileName, const Selection& selection) {
  std::error_code ec;
  // The error_code overloads do not throw: a stat failure such as a permission error makes exists
  // return false and is reported as "no such file".
  if (!std::filesystem::exists(fileName, ec)) {
    throw GeolarkError("Cannot open \"" + fileName + "\": no such file.");
  }
  if (std::filesystem::is_directory(fileName, ec)) {
    throw GeolarkError("Cannot open \"" + fileName + "\": it is a folder, not a log.");
  }
  dm.LoadNav(fileName);
  // Points of a track file that made no record are told, never dropped silently.
  if (dm.LoadReport.skipped > 0) {
    std::fprintf(stderr, "geolark-cli: %s: %s\n", fileName.c_str(),
                 dm.LoadReport.SkippedText().c_str());
  }
  ApplySelection(dm, selection);
}

}  // namespace geolark::cli
