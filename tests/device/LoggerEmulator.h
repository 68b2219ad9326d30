// A GPS data logger of the MTK family, emulated on a pseudo-terminal for the device tests and the
// benchmark: it answers the $PMTK182 log protocol from a memory image built from a track, and
// misbehaves on request.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace geolark::test {

struct TrackPoint {
  std::int64_t utc = 0;  // as the logger writes it: seconds since 1970 UTC
  double latitude = 0;   // signed degrees
  double longitude = 0;
  float height = 0;               // metres
  float speed = 0;                // km/h
  bool button = false;            // logged with the button (a point of interest)
  bool switchedOnBefore = false;  // the logger was switched on just before this point
  bool noFix = false;             // logged without a fix: no position to take
  bool damaged = false;           // stored with a wrong record checksum
};

// `count` points from `startUtc`, one every `interval` seconds, moving north-east from 22.3 N
// 114.1 E with changing speed and height.
std::vector<TrackPoint> GenerateTrack(std::int64_t startUtc, int count, int interval = 5);

// Log format bits of the images.
inline constexpr std::uint32_t kBasicFormat = 0x0002003F;  // UTC VALID LAT LON HEIGHT SPEED RCR
// Also heading, HDOP, satellite count, per-satellite id/elevation/azimuth/SNR, ms and distance.
inline constexpr std::uint32_t kRichFormat =
    kBasicFormat | 0x40 | 0x400 | 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x40000 | 0x80000;

struct LoggerImage {
  std::vector<std::uint8_t> memory;  // the whole flash, 0xFF where never written
  std::size_t used = 0;              // next write address
  std::size_t pointsWritten = 0;     // points that fitted
  bool full = false;                 // the track did not fit: the memory is full
};

// Writes the track into a flash image of `memorySize` bytes the way the logger does: sectors of
// 64 KB with a 0x200-byte header, a "logging on" settings record at the start and before every
// point switched on, fix records with '*' and an XOR checksum.
LoggerImage BuildLoggerImage(const std::vector<TrackPoint>& track,
                             std::size_t memorySize = 2 * 1024 * 1024,
                             std::uint32_t format = kBasicFormat);

struct EmulatorFaults {
  bool silent = false;              // never answers
  int badChecksumEvery = 0;         // every n-th memory sentence carries a wrong checksum
  std::size_t dropAfterBytes = 0;   // hangs up the line once this many memory bytes were sent
  std::size_t stallAfterBytes = 0;  // stops answering once this many memory bytes were sent
  bool reportFull = false;          // the status says the memory is full
  int eraseDelayMs = 20;            // time the erase takes before it is confirmed
  bool refuseErase = false;
  bool chatter = false;  // position sentences of its own between the answers
  int dripMs = 0;        // waits this long before each memory sentence
  // The flash identifier: by default the three-byte JEDEC id of a Macronix chip of the image's
  // size; with `fourByteFlashId` a fourth byte repeats the manufacturer (as some loggers read
  // it); `flashId` answers that text instead; `noFlashId` refuses the query.
  bool fourByteFlashId = false;
  std::string flashId;
  bool noFlashId = false;
  long long reportUsed = -1;  // answers this next write address instead of the true one
};

class LoggerEmulator {
 public:
  explicit LoggerEmulator(LoggerImage image, EmulatorFaults faults = {});
  ~LoggerEmulator();
  LoggerEmulator(const LoggerEmulator&) = delete;
  LoggerEmulator& operator=(const LoggerEmulator&) = delete;

  // The pseudo-terminal's device path, for GEOLARK_PORT_<n>.
  const std::string& Path() const { return path_; }
  int ReadRequests() const { return readRequests_; }
  int Erases() const { return erases_; }
  std::size_t Used() const;

 private:
  void Run();
  void Handle(const std::string& body);
  bool Send(const std::string& body, bool corrupt = false);
  void Pause(int ms);
  bool WriteAll(const std::string& text);
  void HangUp();

  LoggerImage image_;
  EmulatorFaults faults_;
  std::string path_;
  int master_ = -1;
  int slave_ = -1;  // kept open so that the line survives the library closing it
  int wake_[2] = {-1, -1};
  std::atomic<bool> stop_{false};
  std::atomic<int> readRequests_{0};
  std::atomic<int> erases_{0};
  mutable std::mutex mutex_;
  std::size_t sentBytes_ = 0;
  long dataSentences_ = 0;
  long chatterCount_ = 0;
  bool hungUp_ = false;
  std::thread thread_;
};

}  // namespace geolark::test
