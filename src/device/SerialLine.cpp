/*
 * Wraps a POSIX serial device as a line of checksummed $...*hh sentences with deadlines and a
 * process-wide cancel flag. The descriptor is non-blocking, so every wait is a poll cut into 100
 * ms slices. Send and Fill check gCancel first and throw DeviceFailure with kDeviceCancelled once
 * it is set. Incoming bytes collect in buffer_, and pos_ marks how far they have been used: Fill
 * appends, TakeLine cuts whole lines off at pos_, and Read turns them into Sentence values.
 * Configure sets raw mode and the speed and empties the buffer.
 */
#include "device/SerialLine.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "device/DeviceLibrary.h"

namespace geolark::mtk {

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::size_t kMaxLine = 64 * 1024;  // a longer run without line end is noise

speed_t SpeedConstant(int baud) {
  switch (baud) {
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    default:
      // Any speed not listed here, 115200 included, maps to B115200.
      return B115200;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Waits are cut into slices of this length so that a cancellation is seen soon.
constexpr long long kCancelSliceMs = 100;

// One flag serves the whole process, so a Cancel reaches whichever transfer is running; it is
// atomic because another thread writes it.
std::atomic<bool> gCancel{false};

int RemainingMs(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Example: 350 ms left gives 100, 40 ms left gives 40, and a passed deadline gives 0, so poll
  // returns at once.
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, kCancelSliceMs));
}

void ThrowIfCancelled() {
  if (gCancel.load()) throw DeviceFailure(kDeviceCancelled, "the transfer was cancelled");
}

}  // namespace

void RequestCancel() {
  gCancel.store(true);
}

void ClearCancel() {
  gCancel.store(false);
}

bool CancelRequested() {
  return gCancel.load();
}

std::uint8_t SentenceChecksum(std::string_view body) {
  std::uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<std::uint8_t>(c);
  return sum;
}

SerialLine::SerialLine(const std::string& path) : path_(path) {
  // O_NOCTTY keeps the device from becoming the controlling terminal; O_NONBLOCK makes reads and
  // writes return at once, and poll does the waiting.
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    throw DeviceFailure(kDevicePortUnusable, "cannot open " + path + ": " + std::strerror(errno));
  }
  termios tio{};
  // tcgetattr fails on anything that is not a terminal. The descriptor is closed here because a
  // destructor does not run when a constructor throws.
  if (::tcgetattr(fd_, &tio) != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    throw DeviceFailure(kDevicePortUnusable, path + " is no serial line: " + std::strerror(error));
  }
}

SerialLine::~SerialLine() {
  if (fd_ >= 0) ::close(fd_);
}

void SerialLine::Configure(int baud) {
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) {
    throw DeviceFailure(kDeviceTransferFailed, path_ + ": " + std::strerror(errno));
  }
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  // cfmakeraw already set 8 data bits and no parity; clearing CSTOPB and CRTSCTS adds one stop bit
  // and no hardware flow control, and CLOCAL ignores the modem lines.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CRTSCTS);
  // With VMIN and VTIME at 0, read returns whatever is there without waiting.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, SpeedConstant(baud));
  ::cfsetospeed(&tio, SpeedConstant(baud));
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
    throw DeviceFailure(kDeviceTransferFailed, path_ + ": " + std::strerror(errno));
  }
  ::tcflush(fd_, TCIFLUSH);
  // Bytes already buffered at the old speed are dropped, just as the input queue is.
  baud_ = baud;
  buffer_.clear();
  pos_ = 0;
}

void SerialLine::Send(std::string_view body) {
  ThrowIfCancelled();
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Example: body "A" gives sum 0x41 and the text "$A*41\r\n".
  const std::uint8_t sum = SentenceChecksum(body);
  std::string text;
  text.reserve(body.size() + 6);
  text += '$';
  text += body;
  text += '*';
  text += kHex[sum >> 4];
  text += kHex[sum & 15];
  text += "\r\n";
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // EINTR retries at once; EAGAIN falls through to wait until the line can take more.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      throw DeviceFailure(kDeviceTransferFailed,
                          path_ + ": the line dropped (" + std::strerror(errno) + ")");
    }
    ThrowIfCancelled();
    pollfd p{fd_, POLLOUT, 0};
    const int ready = ::poll(&p, 1, RemainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // Fails when 2 s pass before the whole sentence is written, or when poll reports an error or a
    // hangup.
    if ((ready == 0 && Clock::now() >= deadline) || ready < 0 ||
        (p.revents & (POLLERR | POLLHUP))) {
      throw DeviceFailure(kDeviceTransferFailed, path_ + ": the line does not take data");
    }
  }
}

std::optional<std::string> SerialLine::TakeLine() {
  const auto nl = buffer_.find('\n', pos_);
  if (nl == std::string::npos) {
    // With no newline in sight, more than kMaxLine pending bytes are thrown away, so noise cannot
    // grow the buffer without end.
    if (buffer_.size() - pos_ > kMaxLine) {
      buffer_.clear();
      pos_ = 0;
    }
    return std::nullopt;
  }
  std::size_t end = nl;
  while (end > pos_ && (buffer_[end - 1] == '\r')) --end;
  std::string line = buffer_.substr(pos_, end - pos_);
  pos_ = nl + 1;
  // The used front is erased only once it passes 64 KB and more than half the buffer, which keeps
  // the copying rare.
  if (pos_ > kReadBlock && pos_ * 2 > buffer_.size()) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  return line;
}

void SerialLine::Fill(Clock::time_point deadline, bool& timedOut) {
  timedOut = false;
  ThrowIfCancelled();
  pollfd p{fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, RemainingMs(deadline));
  // EINTR returns with timedOut false, so the caller simply tries again.
  if (ready < 0 && errno == EINTR) return;
  if (ready == 0) {
    // Only a wait that reached the deadline is over; a slice ended for the cancellation check.
    timedOut = Clock::now() >= deadline;
    return;
  }
  const std::size_t old = buffer_.size();
  buffer_.resize(old + kReadBlock);
  // Up to 64 KB is read into the grown buffer, which is then cut back to what arrived.
  const ssize_t n = ::read(fd_, buffer_.data() + old, kReadBlock);
  if (n > 0) {
    buffer_.resize(old + static_cast<std::size_t>(n));
    return;
  }
  buffer_.resize(old);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  // A read of 0 bytes after poll reported input, or an error other than EAGAIN or EINTR, means the
  // line is gone.
  throw DeviceFailure(
      kDeviceTransferFailed,
      path_ + ": the line dropped" + (n < 0 ? std::string(" (") + std::strerror(errno) + ")" : ""));
}

std::optional<Sentence> SerialLine::Read(Clock::time_point deadline) {
  for (;;) {
    while (auto line = TakeLine()) {
      const auto dollar = line->find('$');
      // Lines without '$' are skipped, and text before the '$' is ignored.
      if (dollar == std::string::npos) continue;
      const std::string_view text = std::string_view(*line).substr(dollar + 1);
      const auto star = text.rfind('*');
      Sentence s;
      // A sentence that lacks exactly two characters after its last '*' is returned whole, and
      // checksumOk is not set.
      if (star == std::string_view::npos || star + 3 != text.size()) {
        s.body = std::string(text);
        return s;
      }
      s.body = std::string(text.substr(0, star));
      const int hi = HexDigit(text[star + 1]);
      const int lo = HexDigit(text[star + 2]);
      // Both digits must be hex, and their value must match the XOR of the body.
      s.checksumOk = hi >= 0 && lo >= 0 && SentenceChecksum(s.body) == hi * 16 + lo;
      return s;
    }
    // The deadline is checked only once the buffered lines run out, so lines already received are
    // still returned after it passes.
    if (Clock::now() >= deadline) return std::nullopt;
    bool timedOut = false;
    Fill(deadline, timedOut);
    if (timedOut) return std::nullopt;
  }
}

void SerialLine::Drain(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto stop = Clock::now() + limit;
  auto quietUntil = Clock::now() + quiet;
  for (;;) {
    // Everything received is thrown away; each arrival pushes quietUntil out by quiet, but never
    // beyond limit.
    buffer_.clear();
    pos_ = 0;
    const auto deadline = std::min(stop, quietUntil);
    if (Clock::now() >= deadline) return;
    bool timedOut = false;
    Fill(deadline, timedOut);
    if (timedOut) return;
    if (!buffer_.empty()) quietUntil = Clock::now() + quiet;
  }
}

}  // namespace geolark::mtk
