// A serial line in raw mode that carries NMEA-style sentences ("$BODY*HH" CR LF).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace geolark::mtk {

using Clock = std::chrono::steady_clock;

// A failure of the device library; `code` is the DeviceResult it answers.
class DeviceFailure : public std::runtime_error {
 public:
  DeviceFailure(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

struct Sentence {
  std::string body;  // between '$' and '*'
  bool checksumOk = false;
};

// Cancellation of the transfer under way: RequestCancel (from any thread) makes every wait and
// write of every line end with DeviceFailure(kDeviceCancelled) within about 100 ms, until
// ClearCancel is called at the start of the next call.
void RequestCancel();
void ClearCancel();
bool CancelRequested();

// The XOR of the bytes of a sentence body.
std::uint8_t SentenceChecksum(std::string_view body);

class SerialLine {
 public:
  // Opens the device without waiting for a carrier. Throws DeviceFailure (port unusable) when it
  // cannot be opened or is no terminal.
  explicit SerialLine(const std::string& path);
  ~SerialLine();
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // Raw mode, 8 data bits, no parity, one stop bit, at `baud`; pending input is dropped.
  void Configure(int baud);
  // Sends "$" body "*" checksum CR LF. Throws DeviceFailure when the line is gone.
  void Send(std::string_view body);
  // The next sentence, or nullopt when none is complete by `deadline`. Text outside sentences is
  // skipped. Throws DeviceFailure when the line drops (hang-up, read error).
  std::optional<Sentence> Read(Clock::time_point deadline);
  // Reads and drops everything until the line has been quiet for `quiet`, for at most `limit`.
  void Drain(std::chrono::milliseconds quiet, std::chrono::milliseconds limit);

  const std::string& Path() const { return path_; }
  // The speed set by the last Configure (0 before).
  int Baud() const { return baud_; }

 private:
  std::optional<std::string> TakeLine();
  void Fill(Clock::time_point deadline, bool& timedOut);

  int fd_ = -1;
  int baud_ = 0;
  std::string path_;
  std::string buffer_;
  std::size_t pos_ = 0;
};

}  // namespace geolark::mtk
