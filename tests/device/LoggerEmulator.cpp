/*
 * Builds a logger's flash memory from a synthetic track and serves it over a pseudo-terminal, so
 * the device library can be tested against it like a serial device. BuildLoggerImage lays the
 * memory out in 64 KiB sectors, each opening with a 0x200-byte header and followed by checksummed
 * records whose fields follow the format bits. A background thread reads "$body*HH" lines from the
 * master end, drops those whose checksum does not match, and hands each body to Handle, which
 * answers the status, used-size, flash-id, read and erase commands. EmulatorFaults make it silent,
 * noisy, corrupt, slow, stalled or hung up at chosen points. Counters of read requests and erases
 * let tests check what the library asked for.
 */
#include "LoggerEmulator.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace geolark::test {

namespace {

// Memory is divided into 64 KiB sectors, each starting with a 512-byte header; each read answer
// carries at most 2 KiB, so a 64 KiB read takes 32 data sentences.
constexpr std::size_t kSector = 0x10000;
constexpr std::size_t kHeader = 0x200;
constexpr std::size_t kPiece = 0x800;  // memory bytes per answer sentence

// Appends the raw bytes of value in the machine's own byte order.
template <typename T>
void Put(std::vector<std::uint8_t>& out, T value) {
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Fields appear in the order of their format bits, each only when its bit is set; the fix field is
// 1 for a noFix point and 2 otherwise, and most other fields get fixed filler values. The record
// ends with '*' and the XOR of all its bytes, flipped with 0x5A for damaged points so that the
// checksum no longer matches.
std::vector<std::uint8_t> EncodeFix(const TrackPoint& p, std::uint32_t format) {
  std::vector<std::uint8_t> r;
  if (format & 0x1) Put<std::uint32_t>(r, static_cast<std::uint32_t>(p.utc));
  if (format & 0x2) Put<std::uint16_t>(r, p.noFix ? 0x0001 : 0x0002);
  if (format & 0x4) Put<double>(r, p.latitude);
  if (format & 0x8) Put<double>(r, p.longitude);
  if (format & 0x10) Put<float>(r, p.height);
  if (format & 0x20) Put<float>(r, p.speed);
  if (format & 0x40) Put<float>(r, 45.0f);
  if (format & 0x80) Put<std::uint16_t>(r, 0);
  if (format & 0x100) Put<std::uint32_t>(r, 0);
  if (format & 0x200) Put<std::uint16_t>(r, 150);
  if (format & 0x400) Put<std::uint16_t>(r, 90);
  if (format & 0x800) Put<std::uint16_t>(r, 120);
  if (format & 0x1000) {
    r.push_back(5);
    r.push_back(9);
  }
  if (format & 0x2000) {
    // Three satellites on even points, none on odd ones: records of two sizes.
    const std::uint16_t count = (p.utc % 2 == 0) ? 3 : 0;
    if (count == 0) {
      // A record without satellites still carries four zero bytes in their place.
      r.insert(r.end(), {0, 0, 0, 0});
    }
    for (std::uint16_t s = 0; s < count; ++s) {
      r.push_back(static_cast<std::uint8_t>(10 + s));
      r.push_back(1);
      Put<std::uint16_t>(r, count);
      if (format & 0x4000) Put<std::int16_t>(r, 40);
      if (format & 0x8000) Put<std::uint16_t>(r, 180);
      if (format & 0x10000) Put<std::uint16_t>(r, 35);
    }
  }
  if (format & 0x20000) Put<std::uint16_t>(r, p.button ? 0x08 : 0x01);
  if (format & 0x40000) Put<std::uint16_t>(r, 0);
  if (format & 0x80000) Put<double>(r, 12.5);
  std::uint8_t sum = 0;
  for (auto b : r) sum ^= b;
  r.push_back('*');
  r.push_back(p.damaged ? static_cast<std::uint8_t>(sum ^ 0x5A) : sum);
  return r;
}

// A 16-byte record: seven 0xAA bytes, the type, a 32-bit value and four 0xBB bytes.
// BuildLoggerImage writes one at the start of the log and one before each switched-on point.
std::vector<std::uint8_t> SettingsRecord(std::uint8_t type, std::uint32_t value) {
  std::vector<std::uint8_t> r(7, 0xAA);
  r.push_back(type);
  Put<std::uint32_t>(r, value);
  r.insert(r.end(), 4, 0xBB);
  return r;
}

// XOR of every character between '$' and '*'; it frames the answers and checks the incoming
// commands.
std::uint8_t Checksum(const std::string& body) {
  std::uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<std::uint8_t>(c);
  return sum;
}

}  // namespace

// Latitude grows by 0.0001 and longitude by 0.00015 per point, while height and speed follow slow
// sine waves, so point 0 has height 20 and speed 30 unless a test overrides them.
std::vector<TrackPoint> GenerateTrack(std::int64_t startUtc, int count, int interval) {
  std::vector<TrackPoint> track;
  track.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    TrackPoint p;
    p.utc = startUtc + static_cast<std::int64_t>(i) * interval;
    p.latitude = 22.3 + i * 0.0001;
    p.longitude = 114.1 + i * 0.00015;
    p.height = static_cast<float>(20.0 + 15.0 * std::sin(i / 50.0));
    p.speed = static_cast<float>(30.0 + 20.0 * std::sin(i / 30.0));
    track.push_back(p);
  }
  return track;
}

LoggerImage BuildLoggerImage(const std::vector<TrackPoint>& track, std::size_t memorySize,
                             std::uint32_t format) {
  LoggerImage image;
  // Erased flash reads as 0xFF, so all space past the last record stays 0xFF.
  image.memory.assign(memorySize, 0xFF);
  std::size_t sector = 0;
  std::size_t at = kHeader;
  std::uint16_t count = 0;
  // Header layout: a 0xFFFF placeholder for the sector's record count, the format, fixed setting
  // values, and a fixed six-byte tail at the end of the 0x200 header.
  auto writeHeader = [&](std::size_t base) {
    std::vector<std::uint8_t> h;
    Put<std::uint16_t>(h, 0xFFFF);
    Put<std::uint32_t>(h, format);
    Put<std::uint16_t>(h, 0x0106);
    Put<std::uint32_t>(h, 10);  // every second
    Put<std::uint32_t>(h, 0);
    Put<std::uint32_t>(h, 0);
    std::memcpy(image.memory.data() + base, h.data(), h.size());
    const std::uint8_t tail[] = {0x2A, 0xFF, 0xBB, 0xBB, 0xBB, 0xBB};
    std::memcpy(image.memory.data() + base + kHeader - sizeof tail, tail, sizeof tail);
  };
  // Stores bytes in the current sector, moving to the next one when they do not fit.
  auto store = [&](const std::vector<std::uint8_t>& bytes) {
    // A record that would cross the sector's end closes the sector: its point count replaces the
    // 0xFFFF placeholder, and a new header opens the next sector. When no whole sector is left, it
    // returns false. The sector still in progress when the track ends keeps 0xFFFF in its count.
    if (at + bytes.size() > sector + kSector) {
      std::memcpy(image.memory.data() + sector, &count, 2);
      sector += kSector;
      count = 0;
      if (sector + kSector > memorySize) return false;
      writeHeader(sector);
      at = sector + kHeader;
    }
    std::memcpy(image.memory.data() + at, bytes.data(), bytes.size());
    at += bytes.size();
    return true;
  };
  writeHeader(0);
  store(SettingsRecord(7, 0x0106));
  for (const auto& p : track) {
    // A switched-on point is preceded by another settings record; if either record does not fit,
    // writing stops.
    if (p.switchedOnBefore && !store(SettingsRecord(7, 0x0106))) break;
    if (!store(EncodeFix(p, format))) break;
    ++count;
    ++image.pointsWritten;
  }
  // full means some points did not fit, and used is then the whole memory; otherwise used is the
  // offset just past the last record.
  image.full = image.pointsWritten < track.size();
  image.used = image.full ? memorySize : at;
  return image;
}

LoggerEmulator::LoggerEmulator(LoggerImage image, EmulatorFaults faults)
    : image_(std::move(image)), faults_(faults) {
  // The library opens path_ like a serial device, while the emulator works on the master end.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no pts name");
  path_ = name;
  // The emulator holds a slave descriptor of its own in raw mode, so bytes pass without line
  // processing and the master stays usable while clients open and close the port.
  slave_ = ::open(name, O_RDWR | O_NOCTTY);
  termios tio{};
  ::tcgetattr(slave_, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(slave_, TCSANOW, &tio);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // A byte written to wake_[1] interrupts the thread's poll at once.
  if (::pipe(wake_) != 0) throw std::runtime_error("no pipe");
  thread_ = std::thread([this] { Run(); });
}

LoggerEmulator::~LoggerEmulator() {
  // Order matters: stop_ and the wake byte end Run, and only after the join are the descriptors
  // closed, so the thread never touches a closed descriptor.
  stop_ = true;
  const char c = 0;
  [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
  thread_.join();
  HangUp();
  if (slave_ >= 0) ::close(slave_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

std::size_t LoggerEmulator::Used() const {
  // Locked because an erase on the emulator thread resets used while test code may read it.
  std::lock_guard lock(mutex_);
  return image_.used;
}

// Closing the master looks like a dropped line to the client; hungUp_ makes Run return after the
// current command.
void LoggerEmulator::HangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  hungUp_ = true;
}

// Writes until everything is out; when the buffer is full it waits up to 1 s in poll and retries.
// It returns false on stop, on hang-up or on a real write error, so callers abandon the rest of
// the answer.
bool LoggerEmulator::WriteAll(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    if (stop_ || master_ < 0) return false;
    const ssize_t n = ::write(master_, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd fds[2] = {{master_, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
    ::poll(fds, 2, 1000);
  }
  return true;
}

// Frames the body as "$body*HH" followed by CR LF. corrupt flips the checksum with 0x21 so that
// the receiver sees a mismatch.
bool LoggerEmulator::Send(const std::string& body, bool corrupt) {
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", Checksum(body) ^ (corrupt ? 0x21 : 0));
  return WriteAll("$" + body + tail);
}

void LoggerEmulator::Handle(const std::string& body) {
  // With chatter, every second handled command is preceded by an unsolicited position sentence.
  if (faults_.chatter && (++chatterCount_ % 2 == 0)) {
    Send("GPRMC,120000.000,A,2218.0000,N,11406.0000,E,0.00,0.00,010120,,,A");
  }
  if (body == "PMTK182,2,7") {
    unsigned status = 0x0106;
    // Bit 0x800 marks a full memory; it is set for a full image or when reportFull forces it.
    if (faults_.reportFull || image_.full) status |= 0x800;
    Send("PMTK182,3,7," + std::to_string(status));
    Send("PMTK001,182,2,3");
  } else if (body == "PMTK182,2,8") {
    char value[24];
    // The used size is sent as eight hex digits; reportUsed, when not negative, replaces the true
    // value.
    std::snprintf(value, sizeof value, "%08llX",
                  faults_.reportUsed >= 0 ? static_cast<unsigned long long>(faults_.reportUsed)
                                          : static_cast<unsigned long long>(Used()));
    Send(std::string("PMTK182,3,8,") + value);
    Send("PMTK001,182,2,3");
  } else if (body == "PMTK182,2,9") {
    if (faults_.noFlashId) {
      Send("PMTK001,182,2,1");
      return;
    }
    // A JEDEC id: manufacturer C2, type 20, capacity log2 of the flash size in bytes.
    const int log2 = static_cast<int>(std::lround(std::log2(image_.memory.size())));
    char value[16];
    std::snprintf(value, sizeof value, faults_.fourByteFlashId ? "C220%02XC2" : "C220%02X", log2);
    Send("PMTK182,3,9," + (faults_.flashId.empty() ? std::string(value) : faults_.flashId));
    Send("PMTK001,182,2,3");
  } else if (body.rfind("PMTK182,7,", 0) == 0) {
    ++readRequests_;
    // The arguments are a hex address and size; a range reaching past the memory is refused with
    // flag 2.
    const std::string args = body.substr(10);
    const auto comma = args.find(',');
    const std::size_t address = std::strtoull(args.substr(0, comma).c_str(), nullptr, 16);
    const std::size_t size = std::strtoull(args.substr(comma + 1).c_str(), nullptr, 16);
    if (address + size > image_.memory.size()) {
      Send("PMTK001,182,7,2");
      return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The range is sent in 2 KiB hex pieces, so size 0x10000 gives 32 sentences. A drop fault
    // hangs up, and a stall fault returns without the closing acknowledgment, which leaves the
    // client waiting. A drip fault delays each piece.
    for (std::size_t at = address; at < address + size; at += kPiece) {
      const std::size_t n = std::min(kPiece, address + size - at);
      if (faults_.dropAfterBytes && sentBytes_ >= faults_.dropAfterBytes) {
        HangUp();
        return;
      }
      if (faults_.stallAfterBytes && sentBytes_ >= faults_.stallAfterBytes) return;
      Pause(faults_.dripMs);
      char head[32];
      std::snprintf(head, sizeof head, "PMTK182,8,%08zX,", at);
      std::string sentence = head;
      sentence.reserve(sentence.size() + 2 * n);
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = image_.memory[at + i];
        sentence += kHex[b >> 4];
        sentence += kHex[b & 15];
      }
      ++dataSentences_;
      // The data sentence count runs over the emulator's whole life. With badChecksumEvery 11, the
      // 11th, 22nd and so on data sentences are corrupt, across repeated read requests too.
      const bool corrupt =
          faults_.badChecksumEvery && dataSentences_ % faults_.badChecksumEvery == 0;
      if (!Send(sentence, corrupt)) return;
      sentBytes_ += n;
    }
    // The closing acknowledgment with flag 3 follows only after every piece went out.
    Send("PMTK001,182,7,3");
  } else if (body == "PMTK182,6,1") {
    if (faults_.refuseErase) {
      Send("PMTK001,182,6,2");
      return;
    }
    // The delay comes before the erase and its answer, so Purge only succeeds if it waits for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(faults_.eraseDelayMs));
    {
      std::lock_guard lock(mutex_);
      std::fill(image_.memory.begin(), image_.memory.end(), 0xFF);
      image_.used = 0;
      image_.full = false;
      image_.pointsWritten = 0;
    }
    ++erases_;
    Send("PMTK001,182,6,3");
  } else if (body.rfind("PMTK", 0) == 0) {
    // Any other PMTK command is answered with flag 1: PMTK183 becomes PMTK001,183,1, and PMTK182,4
    // becomes PMTK001,182,1.
    const auto comma = body.find(',');
    Send("PMTK001," + body.substr(4, comma == std::string::npos ? std::string::npos : comma - 4) +
         ",1");
  }
}

// Sleeps in steps of at most 20 ms, so a stopping destructor never waits out the whole delay.
void LoggerEmulator::Pause(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stop_ && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20)));
  }
}

void LoggerEmulator::Run() {
  std::string pending;
  char buf[4096];
  // The loop ends on stop, on hang-up or on a wake byte; poll returns at least once a second so
  // stop_ is rechecked.
  while (!stop_ && !hungUp_) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, 1000) <= 0) continue;
    if (fds[1].revents) break;
    const ssize_t n = ::read(master_, buf, sizeof buf);
    // A zero-byte read or a real error is retried after 10 ms instead of ending the loop.
    if (n <= 0) {
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    // Only complete lines are handled; a partial line stays in pending until its newline arrives.
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Silent mode reads and discards everything, so the logger never answers.
      if (faults_.silent || line.size() < 4 || line[0] != '$') continue;
      const auto star = line.rfind('*');
      if (star == std::string::npos) continue;
      const std::string body = line.substr(1, star - 1);
      // Lines whose hex checksum does not match the body are ignored without any answer.
      if (std::strtoul(line.substr(star + 1).c_str(), nullptr, 16) != Checksum(body)) continue;
      Handle(body);
      // A hang-up inside Handle ends the thread at once, because master_ is already closed.
      if (hungUp_) return;
    }
  }
}

}  // namespace geolark::test
