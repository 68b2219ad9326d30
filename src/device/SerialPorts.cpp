/*
 * Maps serial device names to port numbers 1..256 and lists the ports present. The kKinds table
 * drives both directions: PortNumberOfDevice matches a kernel name's prefix and adds its index to
 * the kind's first number, and DeviceNameOfPort divides the number back into a kind and an index.
 * MappedSerialPorts reads GEOLARK_PORT_<n> variables from the process environment. Whenever that
 * mapping is not empty, ListSerialPorts and PortPath use it in place of the /sys/class/tty scan
 * and the /dev names.
 */
#include "device/SerialPorts.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>

// The process environment, walked entry by entry in MappedSerialPorts to find the port variables.
extern char** environ;

namespace geolark {

namespace {

// One row of the numbering: a kernel name prefix and the port number its index 0 gets.
struct PortKind {
  std::string_view prefix;
  int first;
};

// The kinds are in ascending order of `first`, 64 apart, so (port - 1) / kPortsPerKind picks a
// row. No prefix is a prefix of another, so at most one row matches a name.
constexpr PortKind kKinds[] = {
    {"ttyS", 1},
    {"ttyUSB", 65},
    {"ttyACM", 129},
    {"rfcomm", 193},
};
// The width of each kind's range: index 64 and higher gets no number.
constexpr int kPortsPerKind = 64;

// A decimal number without sign or leading zeros ("0" itself is fine).
std::optional<int> ParseIndex(std::string_view text) {
  // At most four digits keeps from_chars far from int overflow. Rejecting a leading zero gives
  // each index exactly one spelling: "ttyS01" and "GEOLARK_PORT_07" get no number.
  if (text.empty() || text.size() > 4 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  if (text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// The first row whose prefix matches decides. Example: "ttyUSB1" matches "ttyUSB", the index "1"
// parses, and 65 + 1 gives 66.
int PortNumberOfDevice(std::string_view kernelName) {
  for (const auto& kind : kKinds) {
    if (kernelName.substr(0, kind.prefix.size()) != kind.prefix) continue;
    const auto index = ParseIndex(kernelName.substr(kind.prefix.size()));
    if (index && *index < kPortsPerKind) return kind.first + *index;
    // A matching prefix with a bad or too large index ends the search with 0 rather than trying
    // the other rows.
    return 0;
  }
  return 0;
}

std::string DeviceNameOfPort(int port) {
  if (port < 1 || port > kMaxPortNumber) return {};
  // Example: port 66 gives (66 - 1) / 64 = 1, which is the ttyUSB row, and 66 - 65 = 1, so the
  // name is "ttyUSB1". Port 256 gives row 3 and "rfcomm63".
  const auto& kind = kKinds[(port - 1) / kPortsPerKind];
  return std::string(kind.prefix) + std::to_string(port - kind.first);
}

std::vector<SerialPortInfo> MappedSerialPorts() {
  std::vector<SerialPortInfo> ports;
  for (char** env = environ; env && *env; ++env) {
    const std::string_view entry(*env);
    // Only the text between the prefix and '=' is the number: "GEOLARK_PORT_3=/dev/pts/4" gives
    // port 3 and the path "/dev/pts/4".
    if (entry.substr(0, kPortVariablePrefix.size()) != kPortVariablePrefix) continue;
    const auto eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    const auto number =
        ParseIndex(entry.substr(kPortVariablePrefix.size(), eq - kPortVariablePrefix.size()));
    const std::string_view path = entry.substr(eq + 1);
    if (!number || *number < 1 || *number > kMaxPortNumber || path.empty()) continue;
    ports.push_back({*number, std::string(path)});
  }
  // The environment's order is arbitrary, so the list is sorted to keep the promised ascending
  // order.
  std::sort(ports.begin(), ports.end(),
            [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.number < b.number; });
  return ports;
}

std::vector<SerialPortInfo> ListSerialPorts(const std::string& sysClassTty,
                                            const std::string& devDir) {
  auto mapped = MappedSerialPorts();
  // Any valid mapping replaces the machine's ports entirely. No /sys scan is made then.
  if (!mapped.empty()) return mapped;
  namespace fs = std::filesystem;
  std::vector<SerialPortInfo> ports;
  std::error_code ec;
  // With the error_code overloads, a missing or unreadable directory ends the loop quietly and
  // gives an empty list instead of throwing.
  for (fs::directory_iterator it(sysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const int number = PortNumberOfDevice(name);
    if (number == 0) continue;
    if (name.rfind("ttyS", 0) == 0) {
      // The kernel creates ttyS entries for every possible legacy port; type 0 means no UART.
      std::ifstream typeFile(it->path() / "type");
      int type = 0;
      // A missing or unreadable type file skips the entry, the same as type 0.
      if (!(typeFile >> type) || type == 0) continue;
    }
    ports.push_back({number, (fs::path(devDir) / name).string()});
  }
  std::sort(ports.begin(), ports.end(),
            [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.number < b.number; });
  return ports;
}

std::optional<std::string> PortPath(int port) {
  if (port < 1 || port > kMaxPortNumber) return std::nullopt;
  const auto mapped = MappedSerialPorts();
  // Once ports are mapped, a number without a mapping names no port, even if its /dev file exists.
  if (!mapped.empty()) {
    for (const auto& p : mapped) {
      if (p.number == port) return p.path;
    }
    return std::nullopt;
  }
  return "/dev/" + DeviceNameOfPort(port);
}

}  // namespace geolark
