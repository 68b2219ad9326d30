/*
 * Speaks the logger's PMTK182 query, read and erase commands over a SerialLine, and finds the
 * logger to begin with. ConnectLogger opens a port, or scans every port for port 0, and OpenLogger
 * tries each usual speed until Probe gets a status answer. Each command sends one sentence, then
 * reads sentences until the matching answer or a deadline, and ignores unrelated traffic.
 * ReadMemory splits the used bytes into 0x4000-byte chunks and retries each one through ReadChunk.
 * lastProgress_ is updated by ReadChunk whenever bytes arrive, and the stall limit is measured
 * from it across chunks and attempts.
 */
#include "device/MtkSession.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "device/DeviceLibrary.h"
#include "device/SerialPorts.h"

namespace geolark::mtk {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps, so a text shorter than the prefix simply fails to match.
  return text.substr(0, prefix.size()) == prefix;
}

std::optional<std::uint64_t> ParseHex(std::string_view text) {
  std::uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // Strict: empty text, a non-hex character or trailing text all give nullopt; "1A0" gives 0x1A0,
  // while "1A0," gives nothing.
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Hex(std::size_t value) {
  char text[20];
  // Upper-case hex with no prefix, as the read command carries it: 0x4000 becomes "4000".
  std::snprintf(text, sizeof text, "%zX", value);
  return text;
}

std::unique_ptr<SerialLine> OpenLogger(const std::string& path, int rounds) {
  auto line = std::make_unique<SerialLine>(path);
  // Each round tries every speed in kLoggerSpeeds order. Configure flushes input, so a probe at a
  // new speed sees no bytes left from the last one.
  for (int round = 0; round < rounds; ++round) {
    for (int baud : kLoggerSpeeds) {
      line->Configure(baud);
      if (MtkSession(*line).Probe(kProbeWait)) return line;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<std::size_t> MemorySizeFromFlashId(std::string_view id) {
  // Three bytes, or four (some loggers read one byte more, which repeats the first).
  if (id.size() < 5 || id.size() > 8) return std::nullopt;
  const auto value = ParseHex(id);
  if (!value) return std::nullopt;
  // Example: "C22015" is three bytes with capacity 0x15 in the low byte, which gives 2 MiB;
  // "C22015C2" is four bytes and takes the same capacity from bits 8-15.
  const bool fourBytes = id.size() > 6;
  const auto manufacturer = static_cast<unsigned>((*value >> (fourBytes ? 24 : 16)) & 0xFF);
  const auto capacity = static_cast<unsigned>((*value >> (fourBytes ? 8 : 0)) & 0xFF);
  constexpr std::size_t kMiB = 1024 * 1024;
  if (manufacturer == 0xBF) {
    // SST numbers its sizes apart from the power-of-two rule.
    switch (capacity) {
      case 0x8E:
        return 1 * kMiB;
      case 0x41:
        return 2 * kMiB;
      case 0x4A:
        return 4 * kMiB;
      case 0x4B:
        return 8 * kMiB;
      default:
        return std::nullopt;
    }
  }
  // The capacity byte is log2 of the size in bytes: 0x14 is 1 MiB ... 0x18 is 16 MiB.
  if (capacity >= 0x14 && capacity <= 0x18) return std::size_t{1} << capacity;
  return std::nullopt;
}

std::chrono::seconds TransferTimeLimit(std::size_t memorySize, int baud) {
  // Each memory byte travels as two hex digits; a sentence adds about 30 characters to the
  // 0x800 bytes it carries; ten bits go on the line per character.
  const double characters = static_cast<double>(memorySize) * 2.0 * (1.0 + 30.0 / 4096.0);
  // Example: 2 MiB at 115200 baud is 4,225,024 characters, about 367 s on the line, so the limit
  // is 30 + 733 = 763 s. Speeds below 1200 are figured as 1200.
  const double seconds = characters * 10.0 / std::max(baud, 1200);
  return std::chrono::seconds(30 + static_cast<long long>(2.0 * seconds));
}

bool MtkSession::Probe(std::chrono::milliseconds wait) {
  line_.Send("PMTK182,2,7");
  const auto deadline = Clock::now() + wait;
  while (auto s = line_.Read(deadline)) {
    // Any other sentence, or a damaged one, is ignored until the wait ends.
    if (s->checksumOk && StartsWith(s->body, "PMTK182,3,7,")) return true;
  }
  return false;
}

std::optional<std::string> MtkSession::Query(int item, std::chrono::milliseconds wait) {
  const std::string number = std::to_string(item);
  line_.Send("PMTK182,2," + number);
  const std::string answer = "PMTK182,3," + number + ",";
  const std::string refusal = "PMTK001,182,2,";
  const auto deadline = Clock::now() + wait;
  while (auto s = line_.Read(deadline)) {
    if (!s->checksumOk) continue;
    if (StartsWith(s->body, answer)) {
      std::string value = s->body.substr(answer.size());
      // Only the first field after the item number is returned: "PMTK182,3,8,1A0,5" yields "1A0".
      if (const auto comma = value.find(','); comma != std::string::npos) value.resize(comma);
      return value;
    }
    // Flag 3 is only an acknowledgement, so the wait for the answer goes on; any other flag means
    // the item is not supported.
    if (StartsWith(s->body, refusal) && s->body != refusal + "3") return std::nullopt;
  }
  return std::nullopt;
}

bool MtkSession::ReadChunk(std::size_t address, std::size_t size, std::uint8_t* out,
                           Clock::time_point limit) {
  line_.Send("PMTK182,7," + Hex(address) + "," + Hex(size));
  // The bytes of [address, end) must arrive in order, each sentence carrying the next address.
  const std::size_t end = address + size;
  std::size_t next = address;
  // Each sentence gets kChunkStallWait to arrive, but never past limit.
  auto deadline = std::min(limit, Clock::now() + kChunkStallWait);
  while (next < end) {
    const auto s = line_.Read(deadline);
    if (!s) return false;  // stalled
    const std::string_view body = s->body;
    // A refusal with a flag other than 3 ends the attempt at once. The closing flag-3
    // acknowledgement is never awaited, because the loop stops when the last byte lands.
    if (StartsWith(body, "PMTK001,182,7,") && body != "PMTK001,182,7,3") return false;
    if (!StartsWith(body, "PMTK182,8,")) continue;
    // A damaged data sentence fails the whole chunk, because skipping it would leave a gap.
    if (!s->checksumOk) return false;
    const std::string_view rest = body.substr(10);
    const auto comma = rest.find(',');
    if (comma == std::string_view::npos) return false;
    const auto at = ParseHex(rest.substr(0, comma));
    const std::string_view hex = rest.substr(comma + 1);
    if (!at) return false;
    // After a retry, late sentences from the earlier request can still arrive; any outside this
    // chunk are skipped.
    if (*at < address || *at >= end) continue;  // an answer to an earlier request
    // A gap, a repeat, an odd digit count or an overrun fails the chunk; a valid "0A1B" stores 2
    // bytes and moves next on by 2.
    if (*at != next || hex.size() % 2 != 0 || next + hex.size() / 2 > end) return false;
    std::uint8_t* dst = out + (next - address);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      const int hi = HexValue(hex[i]);
      const int lo = HexValue(hex[i + 1]);
      if (hi < 0 || lo < 0) return false;
      *dst++ = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    next += hex.size() / 2;
    // Progress counts only when new bytes land, so a stream of useless sentences does not hold off
    // the stall check.
    lastProgress_ = Clock::now();
    deadline = std::min(limit, lastProgress_ + kChunkStallWait);
  }
  return true;
}

std::vector<std::uint8_t> MtkSession::ReadMemory(std::size_t used, Clock::time_point deadline,
                                                 Clock::duration stallLimit) {
  std::vector<std::uint8_t> memory(used, 0xFF);
  lastProgress_ = Clock::now();
  // Example: a used count of 0x9000 is read as chunks of 0x4000, 0x4000 and 0x1000.
  for (std::size_t address = 0; address < used; address += kReadChunk) {
    const std::size_t size = std::min(kReadChunk, used - address);
    for (int attempt = 1;; ++attempt) {
      // lastProgress_ is not reset for each attempt, so the stall limit runs on across retries and
      // chunks.
      const auto limit = std::min(deadline, lastProgress_ + stallLimit);
      if (ReadChunk(address, size, memory.data() + address, limit)) break;
      const auto now = Clock::now();
      // The checks run in order, overall deadline, then stall, then attempt count, so the message
      // names the first limit that was reached.
      if (now >= deadline) {
        throw DeviceFailure(kDeviceTransferFailed,
                            "the memory was not read in the time its size allows (stopped at 0x" +
                                Hex(address) + ")");
      }
      if (now >= lastProgress_ + stallLimit) {
        throw DeviceFailure(
            kDeviceTransferFailed,
            "no new data came from the logger for " +
                std::to_string(
                    std::chrono::duration_cast<std::chrono::seconds>(stallLimit).count()) +
                " s (stopped at 0x" + Hex(address) + ")");
      }
      if (attempt == kChunkAttempts) {
        throw DeviceFailure(kDeviceTransferFailed, "the memory at 0x" + Hex(address) +
                                                       " could not be read after " +
                                                       std::to_string(attempt) + " attempts");
      }
      // Waits until the line has been quiet for 150 ms, at most 2 s, so leftovers of the failed
      // request are dropped before the next request.
      line_.Drain(std::chrono::milliseconds(150), std::chrono::seconds(2));
    }
  }
  return memory;
}

void MtkSession::Erase() {
  line_.Send("PMTK182,6,1");
  const auto deadline = Clock::now() + kEraseWait;
  while (auto s = line_.Read(deadline)) {
    if (!s->checksumOk || !StartsWith(s->body, "PMTK001,182,6,")) continue;
    // Other sentences are skipped, and the first erase reply decides: flag 3 means done, any other
    // flag is a refusal.
    if (s->body == "PMTK001,182,6,3") return;
    throw DeviceFailure(kDeviceTransferFailed, "the logger refused to erase its log");
  }
  throw DeviceFailure(kDeviceTransferFailed, "the logger did not confirm the erase in time");
}

std::unique_ptr<SerialLine> ConnectLogger(int port) {
  if (port < 0 || port > kMaxPortNumber) {
    throw DeviceFailure(kDeviceBadArgument, "port " + std::to_string(port) + " is out of range");
  }
  if (port == 0) {
    // A port that throws while opening or probing is skipped; the scan fails only when no port
    // answers.
    for (const auto& p : ListSerialPorts()) {
      try {
        if (auto line = OpenLogger(p.path, 1)) return line;
      } catch (const DeviceFailure&) {
        // A port that cannot be opened or drops: ask the next one.
      }
    }
    throw DeviceFailure(kDeviceNoLogger, "no logger answered on any serial port");
  }
  const auto path = PortPath(port);
  if (!path) {
    throw DeviceFailure(kDevicePortUnusable, "port " + std::to_string(port) + " does not exist");
  }
  // A named port gets two rounds over the speeds, while the scan gives each port only one.
  if (auto line = OpenLogger(*path, 2)) return line;
  throw DeviceFailure(kDeviceNoLogger, "no logger answered on " + *path);
}

}  // namespace geolark::mtk
