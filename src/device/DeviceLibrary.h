// The binding of the device library libgps_dl.so: its two C functions, loaded by name at run time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace geolark {

inline constexpr const char* kDeviceLibraryName = "libgps_dl.so";
// The longest folder name (in bytes) that Download can be given.
inline constexpr int kMaxDeviceFolderBytes = 255;

// Results of Download and Purge. Download answers the used share of the logger's memory in
// percent (0..100) on success; Purge answers 0. Both answer one of these on failure. A third
// function, Cancel, ends the call under way (from another thread) with kDeviceCancelled; a
// library without it is still accepted, its calls then cannot be cancelled.
enum DeviceResult : int {
  kDeviceOk = 0,
  kDeviceBadArgument = -1,     // port number out of range, folder missing or not a folder,
                               // daylight-saving value not within -24..24 hours
  kDevicePortUnusable = -2,    // the port does not exist or cannot be opened
  kDeviceNoLogger = -3,        // no logger answered (on that port, or on any port for port 0)
  kDeviceTransferFailed = -4,  // the logger stopped answering, the line dropped, data stayed bad
  kDeviceFileFailed = -5,      // gps_log.nav could not be written
  kDeviceCancelled = -6,       // Cancel was called while the transfer ran
  kDeviceUnknownMemory = -7,   // the logger's memory size is not known (flash id not answered or
                               // of an unknown size, or more memory used than it holds)
};

// The daylight-saving value Download takes, in hours either way; a value beyond is refused
// (kDeviceBadArgument).
inline constexpr double kMaxDaylightSavingHours = 24;

// A sentence a user can act on for a negative result ("no logger answered ...").
std::string DeviceResultText(int result);

// The folders searched before the loader's own path: the running program's folder, the private
// library folder of an installed program (<prefix>/lib/geolark), and the build folder of the
// library when the program runs from the build tree.
std::vector<std::string> DefaultDeviceLibraryDirs();

class TDeviceLibrary {
 public:
  // Loads libgps_dl.so from the first of `dirs` that holds it, else (when `useLoaderPath`) by
  // name through the loader's search path. Throws GeolarkError naming the library and where it
  // was looked for, or the function it lacks.
  explicit TDeviceLibrary(const std::vector<std::string>& dirs = DefaultDeviceLibraryDirs(),
                          bool useLoaderPath = true);
  ~TDeviceLibrary();
  TDeviceLibrary(const TDeviceLibrary&) = delete;
  TDeviceLibrary& operator=(const TDeviceLibrary&) = delete;

  // `folder` travels as a length-prefixed single-byte string, cut to its first 255 characters.
  int Download(int port, int unitIndex, double daylightSaving, std::string_view folder) const;
  int Purge(int port) const;
  // Whether the library offers Cancel, and the call itself (from any thread; nothing without it).
  bool CanCancel() const { return cancel_ != nullptr; }
  void Cancel() const;

  const std::string& Path() const { return path_; }

 private:
  using DownloadFn = int (*)(int, int, double, const unsigned char*);
  using PurgeFn = int (*)(int);
  using CancelFn = void (*)();
  void* handle_ = nullptr;
  std::string path_;
  DownloadFn download_ = nullptr;
  PurgeFn purge_ = nullptr;
  CancelFn cancel_ = nullptr;
};

}  // namespace geolark
