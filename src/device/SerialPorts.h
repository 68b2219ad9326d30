// Serial ports of this machine and their stable port numbers 1..256.
//
// A port number comes from the device's kernel name, in ranges of 64 per kind:
//   ttyS0..ttyS63      built-in serial ports      1..64    (ttyS0 is port 1)
//   ttyUSB0..ttyUSB63  USB serial adapters        65..128  (ttyUSB0 is port 65)
//   ttyACM0..ttyACM63  USB modems (CDC ACM)       129..192 (ttyACM0 is port 129)
//   rfcomm0..rfcomm63  Bluetooth serial (RFCOMM)  193..256 (rfcomm0 is port 193)
// Devices of other kinds, or with a higher index, get no number.
//
// For tests, an environment variable GEOLARK_PORT_<n>=<device path> points port n at any device
// (a pseudo-terminal, for instance). While at least one such variable is set, these mapped ports
// replace the machine's ports entirely: the list holds only them and port 0 searches only them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace geolark {

inline constexpr int kMaxPortNumber = 256;
inline constexpr std::string_view kPortVariablePrefix = "GEOLARK_PORT_";

// The port number of a kernel device name ("ttyUSB1" gives 66); 0 when the name has none.
int PortNumberOfDevice(std::string_view kernelName);

// The kernel device name of a port number ("ttyUSB1" for 66); empty outside 1..256.
std::string DeviceNameOfPort(int port);

struct SerialPortInfo {
  int number = 0;
  std::string path;  // the device file, /dev/ttyUSB0 or a mapped path
};

// Ports mapped by GEOLARK_PORT_<n> variables, ascending by number (numbers outside 1..256 and
// empty paths are ignored).
std::vector<SerialPortInfo> MappedSerialPorts();

// The serial ports present, ascending by number, each number once: the mapped ports when any is
// set, else the devices found under `sysClassTty` (built-in ports whose UART type is 0, that is
// placeholders without hardware, are left out) with their files under `devDir`.
std::vector<SerialPortInfo> ListSerialPorts(const std::string& sysClassTty = "/sys/class/tty",
                                            const std::string& devDir = "/dev");

// The device file of a port number: its mapping when ports are mapped, else /dev/<kernel name>.
// nullopt when the number names no port.
std::optional<std::string> PortPath(int port);

}  // namespace geolark
