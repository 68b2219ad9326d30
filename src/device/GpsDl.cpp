// libgps_dl.so: the device library. Exports Download, Purge and Cancel; everything else is hidden.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "device/DeviceLibrary.h"
#include "device/MtkLog.h"
#include "device/MtkSession.h"
#include "store/AtomicFile.h"
#include "store/NavFile.h"

// Gives each entry point C linkage, so its name is not mangled, and default visibility.
#define GPS_DL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using geolark::mtk::DeviceFailure;

// GEOLARK_DL_TRACE=1 prints the cause of a failure on standard error.
int Report(int code, const char* what) {
  // Any value of the variable, even an empty one, turns tracing on; the code comes back unchanged
  // so that callers can write return Report(...).
  if (std::getenv("GEOLARK_DL_TRACE")) std::fprintf(stderr, "libgps_dl: %s\n", what);
  return code;
}

// folderText is length-prefixed: its first byte counts the path bytes that follow, so a path holds
// at most 255 bytes.
int DownloadLog(int port, int unitIndex, double daylightSaving, const unsigned char* folderText) {
  namespace fs = std::filesystem;
  using namespace geolark;
  // Rejects bad input before any port is opened: a null or zero-length folder, or a NaN or
  // infinite daylight-saving value.
  if (!folderText || folderText[0] == 0 || !std::isfinite(daylightSaving)) {
    throw DeviceFailure(kDeviceBadArgument, "no folder or no daylight-saving value given");
  }
  if (daylightSaving < -kMaxDaylightSavingHours || daylightSaving > kMaxDaylightSavingHours) {
    throw DeviceFailure(kDeviceBadArgument,
                        "the daylight-saving value is not within -24..24 hours");
  }
  // Copies exactly folderText[0] bytes after the length byte; no terminating zero is looked for.
  const std::string folder(reinterpret_cast<const char*>(folderText + 1), folderText[0]);
  std::error_code ec;
  // Passing ec makes a failed lookup count as "not a directory" instead of throwing
  // filesystem_error.
  if (!fs::is_directory(folder, ec)) {
    throw DeviceFailure(kDeviceBadArgument, "\"" + folder + "\" is no folder");
  }
  auto line = mtk::ConnectLogger(port);
  mtk::MtkSession session(*line);
  // The size must be known: a size guessed too small would cut the log without a word.
  const auto flashId = session.Query(9);
  if (!flashId) {
    throw DeviceFailure(kDeviceUnknownMemory, "the logger did not tell its flash identifier");
  }
  const auto knownSize = mtk::MemorySizeFromFlashId(*flashId);
  if (!knownSize) {
    throw DeviceFailure(kDeviceUnknownMemory,
                        "the flash identifier " + *flashId + " names no known memory size");
  }
  const std::size_t size = *knownSize;
  // A missing status answer leaves status at 0, so the full bit then counts as not set.
  std::uint32_t status = 0;
  if (const auto text = session.Query(7))
    status = static_cast<std::uint32_t>(std::atol(text->c_str()));
  const auto usedText = session.Query(8);
  char* end = nullptr;
  const unsigned long long usedValue = usedText ? std::strtoull(usedText->c_str(), &end, 16) : 0;
  // The used count must be hex text read to its very end: "1A0" passes, while "1A0x" or an empty
  // answer fails. end is only read when an answer came.
  if (!usedText || usedText->empty() || *end != '\0') {
    throw DeviceFailure(kDeviceTransferFailed, "the logger did not tell how much memory it used");
  }
  if (usedValue > size) {
    throw DeviceFailure(kDeviceUnknownMemory, "the logger used " + std::to_string(usedValue) +
                                                  " bytes of a memory of " + std::to_string(size) +
                                                  " bytes");
  }
  std::size_t used = static_cast<std::size_t>(usedValue);
  // A full log is read to the end of memory, whatever used count the logger reported.
  if (status & mtk::kStatusFull) used = size;
  const auto memory =
      session.ReadMemory(used, mtk::Clock::now() + mtk::TransferTimeLimit(size, line->Baud()));
  // Destroying the line closes the port as soon as the bytes are in; decoding and writing need no
  // line.
  line.reset();
  const auto log = mtk::DecodeLogMemory(memory, used);
  const std::string nav = mtk::FixesToNav(log.fixes, unitIndex, daylightSaving);
  try {
    // A failed write is reported as a file failure rather than a transfer failure.
    WriteFileAtomically((fs::path(folder) / "gps_log.nav").string(), nav);
  } catch (const GeolarkError& e) {
    throw DeviceFailure(kDeviceFileFailed, e.what());
  }
  // size is at least 1 MiB, so there is no division by zero; 1,000,000 used of 1,048,576 gives 95,
  // because integer division rounds down.
  return static_cast<int>(used * 100 / size);
}

// No exception leaves the library: every failure becomes its negative result code.
template <typename Work>
std::int32_t Guarded(Work&& work) {
  try {
    // A cancellation arrives here as a DeviceFailure with kDeviceCancelled, thrown by the serial
    // line.
    return work();
  } catch (const DeviceFailure& e) {
    return Report(e.code(), e.what());
  } catch (const std::exception& e) {
    // Any other exception, bad_alloc for one, counts as a transfer failure.
    return Report(geolark::kDeviceTransferFailed, e.what());
  } catch (...) {
    return Report(geolark::kDeviceTransferFailed, "unexpected failure");
  }
}

}  // namespace

GPS_DL_EXPORT std::int32_t Download(std::int32_t port, std::int32_t unitIndex,
                                    double daylightSaving, const unsigned char* folder) {
  // Clearing the flag first means a Cancel that came while the library was idle does not stop this
  // new call.
  geolark::mtk::ClearCancel();
  return Guarded([&] { return DownloadLog(port, unitIndex, daylightSaving, folder); });
}

GPS_DL_EXPORT std::int32_t Purge(std::int32_t port) {
  geolark::mtk::ClearCancel();
  return Guarded([&] {
    auto line = geolark::mtk::ConnectLogger(port);
    // The session lives only for the erase, and the line is closed when the lambda ends.
    geolark::mtk::MtkSession(*line).Erase();
    return std::int32_t{geolark::kDeviceOk};
  });
}

// Ends the Download or Purge under way (called from another thread) with kDeviceCancelled within
// about 100 ms; nothing is written. A call that starts afterwards runs normally.
GPS_DL_EXPORT void Cancel() {
  // Only sets the shared flag; the working thread sees it at its next Send or at the end of its
  // current poll slice.
  geolark::mtk::RequestCancel();
}
