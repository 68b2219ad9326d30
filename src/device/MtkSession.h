// The log protocol of MTK-family GPS loggers ($PMTK182 sentences) over a serial line.
//
//   $PMTK182,2,7  log status       -> $PMTK182,3,7,<status, decimal>
//   $PMTK182,2,8  next write address (memory used) -> $PMTK182,3,8,<hex>
//   $PMTK182,2,9  flash chip id    -> $PMTK182,3,9,<hex JEDEC id: manufacturer, type, capacity,
//                                      and on some loggers a fourth byte (the manufacturer again)>
//   $PMTK182,7,<hex address>,<hex size>  read memory -> $PMTK182,8,<hex address>,<hex bytes> ...
//                                            then $PMTK001,182,7,3
//   $PMTK182,6,1  erase the log    -> $PMTK001,182,6,3 once the erase is done
// A query the logger does not know is answered $PMTK001,182,2,<flag> with a flag other than 3.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/SerialLine.h"

namespace geolark::mtk {

inline constexpr std::size_t kReadChunk = 0x4000;
inline constexpr int kChunkAttempts = 4;
inline constexpr auto kProbeWait = std::chrono::milliseconds(400);
inline constexpr auto kQueryWait = std::chrono::milliseconds(1000);
inline constexpr auto kChunkStallWait = std::chrono::milliseconds(1000);
inline constexpr auto kEraseWait = std::chrono::seconds(30);
inline constexpr int kLoggerSpeeds[] = {115200, 38400, 57600, 9600};
// A memory read that brings no new byte for this long has stalled and fails.
inline constexpr auto kStallLimit = std::chrono::seconds(10);

// The flash memory size in bytes named by the JEDEC id the logger reports (hex text of three or
// four bytes; the capacity is the third): 1, 2, 4, 8 or 16 MiB. nullopt for any other id.
std::optional<std::size_t> MemorySizeFromFlashId(std::string_view id);

// The longest a read of a whole memory of `memorySize` bytes may take at `baud` bits per second:
// twice the time its sentences need on the line, and half a minute more.
std::chrono::seconds TransferTimeLimit(std::size_t memorySize, int baud);

class MtkSession {
 public:
  explicit MtkSession(SerialLine& line) : line_(line) {}

  // Asks for the log status once; true when the logger answered within `wait`.
  bool Probe(std::chrono::milliseconds wait);
  // The value text of $PMTK182,3,<item>,<value>; nullopt when not answered or not supported.
  std::optional<std::string> Query(int item, std::chrono::milliseconds wait = kQueryWait);
  // Reads the first `used` bytes of the memory in chunks; a chunk that arrives damaged or stalls
  // is asked for again, up to kChunkAttempts times. Throws DeviceFailure when it stays bad, when
  // no new byte arrived for `stallLimit`, or when the read is not done by `deadline`.
  std::vector<std::uint8_t> ReadMemory(std::size_t used,
                                       Clock::time_point deadline = Clock::time_point::max(),
                                       Clock::duration stallLimit = kStallLimit);
  // Erases the log and waits for the logger to confirm it. Throws DeviceFailure otherwise.
  void Erase();

 private:
  bool ReadChunk(std::size_t address, std::size_t size, std::uint8_t* out,
                 Clock::time_point deadline);

  SerialLine& line_;
  Clock::time_point lastProgress_{};
};

// Opens the port and finds the logger on it at one of the usual speeds; port 0 asks each port
// present in turn. Throws DeviceFailure (bad argument, port unusable, no logger).
std::unique_ptr<SerialLine> ConnectLogger(int port);

}  // namespace geolark::mtk
