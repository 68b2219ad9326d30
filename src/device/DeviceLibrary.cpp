/*
 * Loads libgps_dl.so with dlopen from a list of folders, or else through the loader's search path.
 * It resolves Download and Purge, which are required, and Cancel, which is optional. Download
 * hands over the folder as a length-prefixed byte string, and Purge and Cancel pass straight
 * through. The destructor closes the handle when one is open. DeviceResultText turns the negative
 * results of either call into user sentences.
 */
#include "device/DeviceLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "app/InstallPaths.h"
#include "store/NavFile.h"

namespace geolark {

// An unknown negative result is named by its number, and a result of zero or more gives an empty
// string.
std::string DeviceResultText(int result) {
  switch (result) {
    case kDeviceBadArgument:
      return "The port number, the folder for gps_log.nav or the daylight-saving value (-24 to 24 "
             "hours) is not usable.";
    case kDevicePortUnusable:
      return "The serial port does not exist or cannot be opened.";
    case kDeviceNoLogger:
      return "No GPS logger answered. Check that it is switched on and connected.";
    case kDeviceTransferFailed:
      return "The transfer from the GPS logger failed: it stopped answering or its data stayed "
             "damaged.";
    case kDeviceFileFailed:
      return "gps_log.nav could not be written.";
    case kDeviceCancelled:
      return "The transfer from the GPS logger was cancelled.";
    case kDeviceUnknownMemory:
      return "The GPS logger's memory size is not known (its flash identifier names no size "
             "Geolark knows, or it reports more memory used than it holds); nothing was read.";
    default:
      return result < 0 ? "The device library failed (result " + std::to_string(result) + ")."
                        : std::string();
  }
}

// The program and private library folders are added only when the program folder is known. The
// build folder is added only when it is compiled in and the program runs from the build tree.
std::vector<std::string> DefaultDeviceLibraryDirs() {
  std::vector<std::string> dirs;
  const auto program = ProgramFolder();
  if (!program.empty()) {
    dirs.push_back(program.string());
    dirs.push_back(PrivateLibraryFolder().string());
  }
#ifdef GEOLARK_GPS_DL_DIR
  if (RunFromBuildTree()) dirs.push_back(GEOLARK_GPS_DL_DIR);
#endif
  return dirs;
}

// Every folder is listed in the message, even one without the file. access() skips missing
// candidates, so lastError keeps the loader's reason for the last file that existed but failed to
// load.
TDeviceLibrary::TDeviceLibrary(const std::vector<std::string>& dirs, bool useLoaderPath) {
  std::string searched;
  std::string lastError;
  for (const auto& dir : dirs) {
    const auto candidate = (std::filesystem::path(dir) / kDeviceLibraryName).string();
    searched += (searched.empty() ? "" : ", ") + dir;
    if (::access(candidate.c_str(), F_OK) != 0) continue;
    // RTLD_NOW resolves all of the library's symbols at load, so a missing dependency fails here
    // rather than at the first call. RTLD_LOCAL keeps its symbols out of the global namespace.
    handle_ = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_) {
      path_ = candidate;
      break;
    }
    if (const char* e = ::dlerror()) lastError = e;
  }
  if (!handle_ && useLoaderPath) {
    searched += std::string(searched.empty() ? "" : ", ") + "the loader's path";
    // A name without a slash makes dlopen use the loader's own search path.
    handle_ = ::dlopen(kDeviceLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle_) {
      path_ = kDeviceLibraryName;
    } else if (const char* e = ::dlerror()) {
      lastError = e;
    }
  }
  if (!handle_) {
    throw GeolarkError(std::string("The device library ") + kDeviceLibraryName +
                       " was not found (looked in " + searched + ")" +
                       (lastError.empty() ? "" : ": " + lastError) + ".");
  }
  download_ = reinterpret_cast<DownloadFn>(::dlsym(handle_, "Download"));
  purge_ = reinterpret_cast<PurgeFn>(::dlsym(handle_, "Purge"));
  cancel_ = reinterpret_cast<CancelFn>(::dlsym(handle_, "Cancel"));
  // A constructor that throws gets no destructor call, so the handle is closed and cleared here.
  // When both functions are missing, Download is named.
  if (!download_ || !purge_) {
    const std::string missing = !download_ ? "Download" : "Purge";
    ::dlclose(handle_);
    handle_ = nullptr;
    throw GeolarkError("The device library " + path_ + " lacks the function " + missing + ".");
  }
}

TDeviceLibrary::~TDeviceLibrary() {
  if (handle_) ::dlclose(handle_);
}

int TDeviceLibrary::Download(int port, int unitIndex, double daylightSaving,
                             std::string_view folder) const {
  // The array starts zeroed; byte 0 holds the length and the name follows. "/tmp", for example,
  // becomes 4, '/', 't', 'm', 'p' and then zeros.
  std::array<unsigned char, kMaxDeviceFolderBytes + 1> text{};
  const std::size_t length = std::min<std::size_t>(folder.size(), kMaxDeviceFolderBytes);
  text[0] = static_cast<unsigned char>(length);
  for (std::size_t i = 0; i < length; ++i) text[i + 1] = static_cast<unsigned char>(folder[i]);
  return download_(port, unitIndex, daylightSaving, text.data());
}

int TDeviceLibrary::Purge(int port) const {
  return purge_(port);
}

void TDeviceLibrary::Cancel() const {
  // Without Cancel in the library, the call does nothing.
  if (cancel_) cancel_();
}

}  // namespace geolark
