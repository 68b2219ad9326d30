// Shared pieces of geolark-cli: argument handling, the selection options, opening a log.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/DataModuleGeolark.h"

namespace geolark::cli {

using Args = std::vector<std::string>;

// A usage mistake: printed with a hint to --help, exit status 2.
class UsageError : public GeolarkError {
 public:
  using GeolarkError::GeolarkError;
};

// Removes "--name VALUE" from args; nullopt when absent. Throws UsageError when VALUE is missing.
std::optional<std::string> TakeOption(Args& args, std::string_view name);
// Removes "--name V1 V2 ..." (count values); empty when absent.
std::vector<std::string> TakeOptionValues(Args& args, std::string_view name, std::size_t count);
bool TakeFlag(Args& args, std::string_view name);
bool WantsHelp(const Args& args);
int ToInt(const std::string& text, std::string_view what);
// Fails with a UsageError on any option left in args.
void RejectUnknownOptions(const Args& args);

struct Selection {
  int kind = kFilterAll;
  int mode = 0;
  int journey = 0;
  DateTime start = 0;
  DateTime end = 0;
  int speedOver = 0;
  int speedLower = 200;
};

// SELECTION: none (all named modes), --mode N [--journey J], --poi,
// --range "yyyy/mm/dd hh:nn:ss" "yyyy/mm/dd hh:nn:ss" [--speed OVER LOWER].
Selection TakeSelection(Args& args);
extern const char* const kSelectionHelp;

// --unit metric|imperial|nautical as the unit index 0, 1, 2.
int ParseUnit(std::string_view text);

// Loads a nav file that must exist (a missing file is an error here) and applies the selection.
void OpenLog(TdmGeolark& dm, const std::string& fileName, const Selection& selection);
void ApplySelection(TdmGeolark& dm, const Selection& selection);

// Writes to standard output; throws GeolarkError when the text does not get there whole.
void WriteOut(std::string_view text);
// printf to standard output, checked the same way.
void PrintOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Flushes standard output; throws GeolarkError when anything written to it was lost.
void FinishOutput();

// Commands; each returns the exit status.
int CmdView(Args args);
int CmdStats(Args args);
int CmdTree(Args args);
int CmdExport(Args args);
int CmdKmz(Args args);
int CmdMap(Args args);
int CmdGeotag(Args args);
int CmdDownload(Args args);
int CmdPurge(Args args);

}  // namespace geolark::cli
