// geolark-cli download and purge: the device library's two calls, as the window makes them.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/CliCommon.h"
#include "device/DeviceLibrary.h"
#include "device/SerialPorts.h"
#include "store/TextForms.h"

namespace geolark::cli {

namespace {

// Shared by the help texts of download and purge.
constexpr const char* kPortHelp =
    "  --port N     serial port number 1..256 (default 0: find the logger on the ports present)\n"
    "               ttyS0.. are 1..64, ttyUSB0.. 65..128, ttyACM0.. 129..192, rfcomm0.. 193..256\n"
    "\n"
    "Test use: GEOLARK_PORT_<N>=<device> points port N at any device, for instance a\n"
    "pseudo-terminal (while such variables are set, only those ports exist):\n"
    "  GEOLARK_PORT_3=/dev/pts/7 geolark-cli download --port 3 .\n";

// An absent --port gives 0, which lets the device library search the ports. Numbers outside
// 0..kMaxPortNumber are usage errors.
int TakePort(Args& args) {
  const auto port = TakeOption(args, "--port");
  if (!port) return 0;
  const int number = ToInt(*port, "--port");
  if (number < 0 || number > kMaxPortNumber) throw UsageError("--port takes 0 to 256");
  return number;
}

}  // namespace

// The options are taken first, since each Take removes what it consumed. Exactly one argument, the
// folder, must remain after that.
int CmdDownload(Args args) {
  if (WantsHelp(args)) {
    std::printf(
        "Usage: geolark-cli download [--port N] [--unit metric|imperial|nautical] [--dst H] "
        "FOLDER\n\n"
        "Downloads the GPS logger's memory as FOLDER/gps_log.nav (written completely or not at\n"
        "all) and prints the used share of the logger's memory, for instance \"37%%\".\n\n"
        "%s"
        "  --unit U     speeds in km/h, mph or knots and altitudes in metres or feet\n"
        "               (default metric)\n"
        "  --dst H      hours added to the logger's UTC times, -24 to 24, for instance 1 or -3.5\n"
        "               (default 0)\n",
        kPortHelp);
    return 0;
  }
  const int port = TakePort(args);
  const auto unit = TakeOption(args, "--unit");
  const auto dst = TakeOption(args, "--dst");
  RejectUnknownOptions(args);
  if (args.size() != 1) throw UsageError("give one FOLDER for gps_log.nav");
  // Without --dst the value stays 0, which is within range, so the message below that dereferences
  // dst is reached only when --dst was given.
  double daylightSaving = 0;
  if (dst && !ParseDecimalText(*dst, daylightSaving)) {
    throw UsageError("--dst takes hours such as 1 or -3.5, not \"" + *dst + "\"");
  }
  if (daylightSaving < -kMaxDaylightSavingHours || daylightSaving > kMaxDaylightSavingHours) {
    throw UsageError("--dst takes -24 to 24 hours, not \"" + *dst + "\"");
  }
  // 255 is the most that Download's single length byte carries; a longer name is refused here
  // rather than cut short by TDeviceLibrary::Download.
  if (args[0].size() > 255) throw UsageError("the folder name is longer than 255 characters");
  // The folder is checked here so that the message says the folder, not the port, is at fault.
  std::error_code ec;
  // With the error_code overload, a path that cannot be examined also answers false and is
  // reported as missing.
  if (!std::filesystem::exists(args[0], ec)) {
    throw GeolarkError("Cannot download into \"" + args[0] + "\": the folder does not exist.");
  }
  if (!std::filesystem::is_directory(args[0], ec)) {
    throw GeolarkError("Cannot download into \"" + args[0] + "\": it is not a folder.");
  }
  // The library is loaded only after every argument has passed its checks, so usage errors are
  // reported even when the library is absent.
  const TDeviceLibrary library;
  const int result = library.Download(port, unit ? ParseUnit(*unit) : 0, daylightSaving, args[0]);
  // A negative result becomes an error with the sentence for that result; main prints it and exits
  // with status 1.
  if (result < 0) throw GeolarkError(DeviceResultText(result));
  // A result of 37 prints "37%".
  PrintOut("%d%%\n", result);
  return 0;
}

int CmdPurge(Args args) {
  if (WantsHelp(args)) {
    std::printf(
        "Usage: geolark-cli purge [--port N]\n\n"
        "Erases the GPS logger's log and waits for the logger to confirm it.\n\n%s",
        kPortHelp);
    return 0;
  }
  const int port = TakePort(args);
  RejectUnknownOptions(args);
  // Purge takes no positional argument at all.
  if (!args.empty()) throw UsageError("unexpected argument \"" + args[0] + "\"");
  const TDeviceLibrary library;
  const int result = library.Purge(port);
  if (result < 0) throw GeolarkError(DeviceResultText(result));
  PrintOut("The logger's log is erased.\n");
  return 0;
}

}  // namespace geolark::cli
