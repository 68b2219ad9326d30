// The device library libgps_dl.so, loaded through the binding, against an emulated logger.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "LoggerEmulator.h"
#include "PortVariables.h"
#include "device/DeviceLibrary.h"
#include "device/MtkSession.h"
#include "device/SerialPorts.h"
#include "store/DateTime.h"
#include "store/NavFile.h"

extern char** environ;

namespace geolark {
namespace {

namespace fs = std::filesystem;
using test::BuildLoggerImage;
using test::ClearPortVariables;
using test::EmulatorFaults;
using test::GenerateTrack;
using test::LoggerEmulator;
using test::MapPort;
using test::TrackPoint;
using test::Utc;

// The memory size the share and overflow tests divide by; images built without an explicit size
// are expected to hold this much, so a Download result of 32 means Used() * 100 / kMemory rounds
// down to 32.
constexpr std::size_t kMemory = 2 * 1024 * 1024;

// Reads the whole file as raw bytes, so CR LF endings stay as written; a file that cannot be
// opened yields an empty string.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns the prefix holding the first count lines, each with its newline. For the text a, b, c
// separated by newlines and a count of 2, it gives a and b with their newlines. Asking for more
// lines than exist leaves at at npos, so the whole text comes back.
std::string Lines(const std::string& text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < count && at != std::string::npos; ++i) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return text.substr(0, at);
}

struct CommandResult {
  int status;
  std::string output;
};

// Runs a shell command with stderr merged into stdout and collects the output until the pipe
// closes. status is the exit code, or -1 when the process did not exit normally.
CommandResult RunCommand(const std::string& command) {
  CommandResult r{};
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The fixture gives each test a fresh temporary folder and no port mappings; mappings are cleared
// again on teardown so they do not leak into the next test.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearPortVariables();
    char name[] = "/tmp/geolark-device-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    folder_ = name;
  }
  void TearDown() override {
    ClearPortVariables();
    fs::remove_all(folder_);
  }

  // Loaded once on first use and shared by every test in the process, so a Cancel in one test
  // reaches the same instance the following downloads use.
  static const TDeviceLibrary& Library() {
    static const TDeviceLibrary library;
    return library;
  }

  // Every fixture download goes through port 3, mapped to the emulator's pseudo-terminal path;
  // unit and dst pass straight to the library, whose result is a usage percentage or a device
  // result code.
  int Download(LoggerEmulator& logger, int unit = 0, double dst = 0) {
    MapPort(3, logger.Path());
    return Library().Download(3, unit, dst, folder_.string());
  }

  fs::path Nav() const { return folder_ / "gps_log.nav"; }
  LogData ReadNav() const { return ReadNavFile(Nav().string()); }

  // A previous gps_log.nav that a failed download must leave as it was.
  void WritePrevious() const { std::ofstream(Nav(), std::ios::binary) << "previous\r\n"; }
  // The entry count of one means gps_log.nav is the only thing in the folder.
  void ExpectPreviousKept() const {
    EXPECT_EQ(ReadText(Nav()), "previous\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
        << "no temporary file may stay behind";
  }

  fs::path folder_;
};

using Seconds = std::chrono::duration<double>;
auto Now() {
  return std::chrono::steady_clock::now();
}

// --- port numbers -------------------------------------------------------------------------------

TEST(SerialPortsTest, PortNumbersFollowTheKernelNameInRangesPerKind) {
  // Each kind owns 64 numbers: ttyS n maps to n+1, ttyUSB n to 65+n, ttyACM n to 129+n and rfcomm
  // n to 193+n, so ttyUSB2 is 67 and rfcomm63 is 256. Indices past 63, leading zeros, missing or
  // signed digits, trailing characters and other names all give 0.
  const std::pair<const char*, int> cases[] = {
      {"ttyS0", 1},      {"ttyS3", 4},      {"ttyS63", 64},   {"ttyS64", 0},    {"ttyUSB0", 65},
      {"ttyUSB2", 67},   {"ttyUSB63", 128}, {"ttyACM0", 129}, {"ttyACM1", 130}, {"rfcomm0", 193},
      {"rfcomm63", 256}, {"rfcomm64", 0},   {"ttyS01", 0},    {"ttyUSB", 0},    {"tty0", 0},
      {"ttyAMA0", 0},    {"ptmx", 0},       {"ttyUSB-1", 0},  {"", 0},          {"ttyS1x", 0},
  };
  for (const auto& [name, number] : cases) EXPECT_EQ(PortNumberOfDevice(name), number) << name;
  // Round trip over every valid port: each generated device name must parse back to the same
  // number, while 0 and 257 have no name.
  for (int port = 1; port <= kMaxPortNumber; ++port) {
    EXPECT_EQ(PortNumberOfDevice(DeviceNameOfPort(port)), port);
  }
  EXPECT_EQ(DeviceNameOfPort(0), "");
  EXPECT_EQ(DeviceNameOfPort(257), "");
}

TEST(SerialPortsTest, ListsThePortsOfTheMachineOrOnlyTheMappedOnes) {
  ClearPortVariables();
  char name[] = "/tmp/geolark-sys-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const fs::path sys = name;
  // A fake sysfs tree. ttyS1, whose type is 0, must be dropped, while the USB, ACM and rfcomm
  // entries are kept without any type file. Names without a port number, such as tty5 and ptmx,
  // are dropped. The expected list is ordered by port number.
  const std::pair<const char*, const char*> entries[] = {
      {"ttyS0", "4"},       {"ttyS1", "0"},    {"ttyUSB1", nullptr}, {"ttyACM0", nullptr},
      {"rfcomm2", nullptr}, {"tty5", nullptr}, {"ptmx", nullptr},
  };
  for (const auto& [entry, type] : entries) {
    fs::create_directories(sys / entry);
    if (type) std::ofstream(sys / entry / "type") << type << "\n";
  }
  std::vector<std::pair<int, std::string>> got;
  for (const auto& p : ListSerialPorts(sys.string(), "/dev")) got.emplace_back(p.number, p.path);
  const std::vector<std::pair<int, std::string>> want = {
      {1, "/dev/ttyS0"}, {66, "/dev/ttyUSB1"}, {129, "/dev/ttyACM0"}, {195, "/dev/rfcomm2"}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(PortPath(66), "/dev/ttyUSB1");

  // Once a valid mapping exists, the listing holds only mapped ports. Port 300 is out of range and
  // X is not a number, so neither counts, and the machine's ttyUSB1 is no longer reachable through
  // PortPath(66).
  MapPort(7, "/dev/pts/42");
  ::setenv("GEOLARK_PORT_300", "/dev/pts/1", 1);
  ::setenv("GEOLARK_PORT_X", "/dev/pts/2", 1);
  const auto mapped = ListSerialPorts(sys.string(), "/dev");
  ASSERT_EQ(mapped.size(), 1u);
  EXPECT_EQ(mapped[0].number, 7);
  EXPECT_EQ(PortPath(7), "/dev/pts/42");
  EXPECT_EQ(PortPath(66), std::nullopt) << "mapped ports replace the machine's ports";
  ClearPortVariables();
  fs::remove_all(sys);
}

// --- the binding
// ----------------------------------------------------------------------------------

TEST(DeviceLibraryTest, ExportsExactlyDownloadPurgeAndCancel) {
  // nm prints address, type and name for each defined dynamic symbol. Collecting the names into a
  // set requires the library to export exactly these three and nothing else.
  const auto r = RunCommand(std::string("nm -D --defined-only ") + GEOLARK_GPS_DL_PATH);
  ASSERT_EQ(r.status, 0) << r.output;
  std::set<std::string> symbols;
  std::istringstream lines(r.output);
  std::string address, type, symbol;
  while (lines >> address >> type >> symbol) symbols.insert(symbol);
  EXPECT_EQ(symbols, (std::set<std::string>{"Download", "Purge", "Cancel"}));
}

TEST(DeviceLibraryTest, AMissingLibraryOrFunctionIsReportedClearly) {
  try {
    // The message must name both the missing library and the folder that was searched.
    TDeviceLibrary library({"/nonexistent-folder"}, false);
    FAIL() << "loaded from nowhere";
  } catch (const GeolarkError& e) {
    EXPECT_NE(std::string(e.what()).find("libgps_dl.so was not found"), std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("/nonexistent-folder"), std::string::npos);
  }
  try {
    // The stub folder holds a library exporting only Download, so loading must fail and the
    // message must say that Purge is lacking.
    TDeviceLibrary library({GEOLARK_GPS_DL_STUB_DIR}, false);
    FAIL() << "a library without Purge was accepted";
  } catch (const GeolarkError& e) {
    EXPECT_NE(std::string(e.what()).find("lacks the function Purge"), std::string::npos)
        << e.what();
  }
}

// --- download
// -------------------------------------------------------------------------------------

TEST_F(DeviceTest, DownloadWritesTheLogAsNavLines) {
  // Two hundred points five seconds apart. Point 199 is 995 s after 08:00:00, that is 08:16:35,
  // and its latitude is 22.3 + 199 * 0.0001 = 22.3199.
  auto track = GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 200);
  track[0].height = 100;
  track[0].speed = 100;
  track[1].latitude = -33.9;
  track[1].longitude = -70.6;
  track[1].height = -2.5f;
  LoggerEmulator logger(BuildLoggerImage(track));
  EXPECT_EQ(Download(logger), 0);
  const std::string text = ReadText(Nav());
  // Southern and western positions are written as positive magnitudes with S and W. A height of
  // -2.5 appears as -2. The speed 30.7 is point 1's generated 30 + 20 sin(1/30), rounded to one
  // decimal place.
  EXPECT_EQ(Lines(text, 2),
            "2021/06/01 08:00:00,114.1,E,22.3,N,100,100,1,0,,,\r\n"
            "2021/06/01 08:00:05,70.6,W,33.9,S,-2,30.7,1,0,,,\r\n");
  const LogData log = ReadNav();
  ASSERT_EQ(log.records.size(), 200u);
  EXPECT_EQ(log.records[199].dateTime, EncodeDateTime(2021, 6, 1, 8, 16, 35));
  EXPECT_DOUBLE_EQ(log.records[199].latitude, 22.3199);
}

// 20000 points fill about 32 percent of the 2 MiB memory; the download result is that share as an
// integer and matches the emulator's used byte count.
TEST_F(DeviceTest, AnswersTheUsedShareOfTheMemory) {
  LoggerEmulator logger(BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 20000)));
  EXPECT_EQ(Download(logger), 32);
  EXPECT_EQ(logger.Used() * 100 / kMemory, 32u);
  EXPECT_EQ(ReadNav().records.size(), 20000u);
}

TEST_F(DeviceTest, ConvertsSpeedAltitudeAndTimeToTheChosenUnitAndDaylightSaving) {
  struct Case {
    int unit;
    double dst;
    const char* line;
  };
  // Units 0 and -1 write the stored values, while units 1 and 2 both turn height 100 into 328,
  // with speed 62.1 and 54 respectively. dst shifts the written time by that many hours, half
  // hours included and across midnight: -12 from 08:00 gives 20:00 of the previous day.
  const Case cases[] = {
      {0, 0, "2021/06/01 08:00:00,114.1,E,22.3,N,100,100,1,0,,,\r\n"},
      {1, 1, "2021/06/01 09:00:00,114.1,E,22.3,N,328,62.1,1,0,,,\r\n"},
      {2, -3.5, "2021/06/01 04:30:00,114.1,E,22.3,N,328,54,1,0,,,\r\n"},
      {-1, 12, "2021/06/01 20:00:00,114.1,E,22.3,N,100,100,1,0,,,\r\n"},
      {0, -12, "2021/05/31 20:00:00,114.1,E,22.3,N,100,100,1,0,,,\r\n"},
  };
  auto track = GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 3);
  track[0].height = 100;
  track[0].speed = 100;
  LoggerEmulator logger(BuildLoggerImage(track));
  for (const auto& c : cases) {
    // Each case downloads again from the same unchanged emulator and overwrites gps_log.nav.
    ASSERT_EQ(Download(logger, c.unit, c.dst), 0);
    EXPECT_EQ(Lines(ReadText(Nav()), 1), c.line) << "unit " << c.unit << " dst " << c.dst;
  }
}

TEST_F(DeviceTest, ButtonPointsAndJourneys) {
  auto track = GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 30, 10);
  track[5].button = true;
  track[10].switchedOnBefore = true;                       // journey 1 from point 10
  for (int i = 20; i < 30; ++i) track[i].utc += 601 - 10;  // pause of 601 s: journey 2 from 20
  for (int i = 25; i < 30; ++i) track[i].utc += 600 - 10;  // pause of exactly 600 s: same journey
  track[7].noFix = true;                                   // no position: left out
  track[8].damaged = true;                                 // bad record checksum: left out
  LoggerEmulator logger(BuildLoggerImage(track));
  ASSERT_EQ(Download(logger), 0);
  const LogData log = ReadNav();
  // Points 7 and 8 are dropped, leaving 28 records. Journey 0 holds points 0 to 9 without 7 and 8,
  // eight records. Journey 1 starts at the switched-on point 10. Journey 2 starts at point 20
  // after a gap of 10 + 591 = 601 s, and the 600 s gap before point 25 does not split it.
  ASSERT_EQ(log.records.size(), 28u);
  std::vector<int> journeys, modes;
  for (const auto& r : log.records) {
    journeys.push_back(r.journeyIndex);
    modes.push_back(r.mode);
  }
  const std::vector<int> wantJourneys = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1,
                                         1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  EXPECT_EQ(journeys, wantJourneys);
  std::vector<int> wantModes(28, 1);
  // Point 5 is still at index 5 because the dropped points come after it; its button flag makes
  // its mode -1, while every other record has 1.
  wantModes[5] = -1;
  EXPECT_EQ(modes, wantModes);
}

TEST_F(DeviceTest, CorrectsDatesOfTheGpsWeekRollover) {
  // Subtracting 1024 weeks makes the logger report a date that many weeks early; the written dates
  // must show the true ones.
  constexpr std::int64_t k1024Weeks = 1024LL * 7 * 86400;
  auto track = GenerateTrack(Utc(2019, 10, 5, 12, 0, 0), 4);
  for (auto& p : track) p.utc -= k1024Weeks;  // the logger says 1999/02/20
  auto older = GenerateTrack(Utc(2008, 5, 17, 14, 3, 9), 1);
  older[0].switchedOnBefore = true;
  track.push_back(older[0]);  // a true date of 2008 stays as it is
  LoggerEmulator logger(BuildLoggerImage(track));
  ASSERT_EQ(Download(logger), 0);
  const LogData log = ReadNav();
  ASSERT_EQ(log.records.size(), 5u);
  EXPECT_EQ(FormatNavDateTime(log.records[0].dateTime), "2019/10/05 12:00:00");
  // Record 3 lies 15 s after the first, and it stays in journey 0, so the corrected dates run on
  // without a gap.
  EXPECT_EQ(FormatNavDateTime(log.records[3].dateTime), "2019/10/05 12:00:15");
  EXPECT_EQ(log.records[3].journeyIndex, 0);
  EXPECT_EQ(FormatNavDateTime(log.records[4].dateTime), "2008/05/17 14:03:09");
}

TEST_F(DeviceTest, ReadsRecordsOfARicherLogFormatAlike) {
  // 3000 one-second points fill 4 percent of the basic image. The richer layout stores more per
  // record, so its result is only checked to be non-negative, but the written file must be
  // byte-identical.
  const auto track = GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 3000, 1);
  LoggerEmulator basic(BuildLoggerImage(track));
  ASSERT_EQ(Download(basic), 4);
  const std::string expected = ReadText(Nav());
  LoggerEmulator rich(BuildLoggerImage(track, kMemory, test::kRichFormat));
  ASSERT_GE(Download(rich), 0);
  EXPECT_EQ(ReadText(Nav()), expected);
}

TEST_F(DeviceTest, AFullMemoryIsReadToItsEnd) {
  // 70000 one-second points overflow the 2 MiB memory, so the image stops at the last point that
  // fits. The download must return 100 and every point written.
  const auto image = BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 70000, 1));
  ASSERT_TRUE(image.full);
  const std::size_t points = image.pointsWritten;
  LoggerEmulator logger(image);
  EXPECT_EQ(Download(logger), 100);
  EXPECT_EQ(ReadNav().records.size(), points);

  // A logger that reports its memory full while the address says less: all of it is read.
  EmulatorFaults faults;
  faults.reportFull = true;
  // reportFull sets the full flag in the status answer while the used address still covers only
  // the 500 points; the result must be 100 and the records must still number 500.
  LoggerEmulator reporting(BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 500)), faults);
  EXPECT_EQ(Download(reporting), 100);
  EXPECT_EQ(ReadNav().records.size(), 500u);
}

// --- memory size
// ------------------------------------------------------------------------------------

TEST(FlashIdTest, TheCapacityByteNamesTheMemorySize) {
  constexpr std::size_t kMiB = 1024 * 1024;
  const std::pair<const char*, std::size_t> cases[] = {
      {"C22014", 1 * kMiB},
      {"C22015", 2 * kMiB},
      {"EF4016", 4 * kMiB},
      {"C22017", 8 * kMiB},
      {"C84018", 16 * kMiB},
      {"c22016", 4 * kMiB},
      {"C22016C2", 4 * kMiB},  // four bytes: the manufacturer read again at the end
      {"1201400", 1 * kMiB},   // four bytes of manufacturer 01, its leading zero not written
      {"12016", 4 * kMiB},     // three bytes of manufacturer 01
      {"BF2541", 2 * kMiB},
      {"BF254A", 4 * kMiB},
      {"BF258E", 1 * kMiB},
      // Unknown: sizes outside 1..16 MiB, an absent chip, no hex, too short or too long.
      {"C22013", 0},
      {"C22019", 0},
      {"FFFFFF", 0},
      {"000000", 0},
      {"BF2515", 0},
      {"C220", 0},
      {"C22016C2C2", 0},
      {"C2201G", 0},
      {"", 0},
  };
  // An unknown id yields an empty optional, compared here as 0. In the known C2, EF, C8 and 01
  // ids, a capacity byte of n gives 2^n bytes: 0x14 = 20 gives 1 MiB and 0x18 gives 16 MiB. The BF
  // ids follow their own values.
  for (const auto& [id, size] : cases) {
    const auto got = mtk::MemorySizeFromFlashId(id);
    EXPECT_EQ(got.value_or(0), size) << id;
  }
}

TEST_F(DeviceTest, EveryKnownMemorySizeIsReadWhole) {
  constexpr std::size_t kMiB = 1024 * 1024;
  struct Case {
    std::size_t memory;
    bool fourByteId;
    int points;
  };
  // The full memories are read to their end whatever form the identifier takes.
  const Case cases[] = {
      {1 * kMiB, true, 40000}, {1 * kMiB, false, 40000}, {4 * kMiB, true, 99724},
      {8 * kMiB, true, 3000},  {16 * kMiB, false, 3000},
  };
  // The emulator derives its flash id from each image's size, with or without the repeated
  // manufacturer byte at the end. The result must be the used share, 100 for a full image, and
  // every written point must be read.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.memory / kMiB << " MiB, four-byte id " << c.fourByteId);
    const auto image =
        BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), c.points, 1), c.memory);
    EmulatorFaults faults;
    faults.fourByteFlashId = c.fourByteId;
    LoggerEmulator logger(image, faults);
    EXPECT_EQ(Download(logger), static_cast<int>(image.used * 100 / c.memory));
    EXPECT_EQ(ReadNav().records.size(), image.pointsWritten);
  }
}

TEST_F(DeviceTest, AnUnknownMemorySizeIsAnErrorNotACut) {
  struct Case {
    const char* name;
    EmulatorFaults faults;
  };
  Case cases[] = {
      {"no flash id", {}}, {"64 MiB", {}}, {"no chip", {}}, {"more used than held", {}}};
  cases[0].faults.noFlashId = true;
  cases[1].faults.flashId = "C2201A";
  cases[2].faults.flashId = "FFFFFF";
  cases[3].faults.reportUsed = kMemory + 0x10000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WritePrevious();
    LoggerEmulator logger(BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 500)), c.faults);
    EXPECT_EQ(Download(logger), kDeviceUnknownMemory);
    EXPECT_EQ(logger.ReadRequests(), 0);
    ExpectPreviousKept();
  }
  EXPECT_NE(DeviceResultText(kDeviceUnknownMemory).find("memory size"), std::string::npos);
}

// --- faults
// -----------------------------------------------------------------------------------------

TEST_F(DeviceTest, DamagedAnswersAreAskedForAgain) {
  const auto track = GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 3000);
  LoggerEmulator clean(BuildLoggerImage(track));
  ASSERT_EQ(Download(clean), 4);
  const std::string expected = ReadText(Nav());
  const int chunks = clean.ReadRequests();

  // Every 11th data sentence gets a wrong checksum, and an unsolicited position sentence comes
  // before every second answered command. The file must match the clean run, and the extra read
  // requests show that damaged chunks were asked for again.
  EmulatorFaults faults;
  faults.badChecksumEvery = 11;
  faults.chatter = true;
  LoggerEmulator noisy(BuildLoggerImage(track), faults);
  ASSERT_EQ(Download(noisy), 4);
  EXPECT_EQ(ReadText(Nav()), expected);
  EXPECT_GT(noisy.ReadRequests(), chunks);
}

TEST_F(DeviceTest, FailuresLeaveThePreviousFileAndEndInBoundedTime) {
  struct Case {
    const char* name;
    EmulatorFaults faults;
    int result;
  };
  EmulatorFaults silent, dropped, stalled;
  silent.silent = true;
  dropped.dropAfterBytes = 40000;
  stalled.stallAfterBytes = 40000;
  // A silent logger counts as absent, while a line that hangs up or stops sending after 40000
  // bytes is a failed transfer. Each case must end within 30 s and keep the previous file.
  const Case cases[] = {
      {"silent", silent, kDeviceNoLogger},
      {"line dropped", dropped, kDeviceTransferFailed},
      {"stalled", stalled, kDeviceTransferFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WritePrevious();
    LoggerEmulator logger(BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 5000)),
                          c.faults);
    const auto start = Now();
    EXPECT_EQ(Download(logger), c.result);
    EXPECT_LT(Seconds(Now() - start).count(), 30.0);
    ExpectPreviousKept();
  }
}

TEST_F(DeviceTest, CancelEndsADownloadThatDripsAndTheNextOneRuns) {
  EmulatorFaults drip;
  drip.dripMs = 200;  // 2 MB would take about 17 minutes
  LoggerEmulator slow(BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 60000)), drip);
  WritePrevious();
  int result = 1;
  // The download runs on its own thread, and the main thread waits for the first read request, so
  // Cancel arrives during the transfer rather than before the call.
  std::thread download([&] { result = Download(slow); });
  while (slow.ReadRequests() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto start = Now();
  Library().Cancel();
  download.join();
  EXPECT_EQ(result, kDeviceCancelled);
  // Cancel must take effect within 2 s even though each data sentence is delayed by 200 ms.
  EXPECT_LT(Seconds(Now() - start).count(), 2.0);
  ExpectPreviousKept();

  // A cancel asked before a call belongs to no call.
  Library().Cancel();
  LoggerEmulator logger(BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 10)));
  // The earlier Cancel must not carry over: this download runs to completion with all 10 records.
  EXPECT_EQ(Download(logger), 0);
  EXPECT_EQ(ReadNav().records.size(), 10u);
}

// A logger that keeps sending, slowly, still has to finish in the time its memory size allows;
// a logger that sends nothing new fails once the stall limit has passed.
TEST_F(DeviceTest, AReadEndsAtItsTimeLimitOrWhenNoNewDataCome) {
  // At least twice what a whole memory needs on the line (two hex digits, ten bits a byte).
  const auto limit = mtk::TransferTimeLimit(2 * 1024 * 1024, 115200).count();
  // In integer arithmetic, 2 * 2 * 1024 * 1024 * 2 * 10 / 115200 is 728 s. The limit must also
  // stay under 20 minutes, and a slower baud rate must allow more time for the same 16 MiB.
  EXPECT_GE(limit, 2 * 2 * 1024 * 1024 * 2 * 10 / 115200);
  EXPECT_LT(limit, 20 * 60);
  EXPECT_GT(mtk::TransferTimeLimit(16 * 1024 * 1024, 9600),
            mtk::TransferTimeLimit(16 * 1024 * 1024, 115200));

  struct Case {
    const char* name;
    EmulatorFaults faults;
    std::chrono::milliseconds timeLimit, stallLimit;
  };
  // Each case fails through a different limit: dripping meets a 1.5 s overall deadline under a
  // generous stall limit, and stalled meets a 1.5 s stall limit under a 60 s deadline.
  Case cases[] = {{"dripping", {}, std::chrono::milliseconds(1500), std::chrono::seconds(10)},
                  {"stalled", {}, std::chrono::seconds(60), std::chrono::milliseconds(1500)}};
  cases[0].faults.dripMs = 150;  // a sentence every 150 ms: no stall, but 64 KB take 5 s
  // 0x4000 is 16 KiB, so the emulator goes quiet after eight 2 KiB answer sentences.
  cases[1].faults.stallAfterBytes = 0x4000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoggerEmulator logger(BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 3000)),
                          c.faults);
    MapPort(3, logger.Path());
    // The session is driven directly instead of through the library, so the deadline and the stall
    // limit can be chosen per call.
    auto line = mtk::ConnectLogger(3);
    mtk::MtkSession session(*line);
    const auto start = Now();
    EXPECT_THROW(session.ReadMemory(0x10000, start + c.timeLimit, c.stallLimit),
                 mtk::DeviceFailure);
    const double took = Seconds(Now() - start).count();
    // Both cases must end between 1.4 s and 2.5 s, that is near the 1.5 s limit that applies, with
    // up to one second of lateness allowed.
    EXPECT_LT(took, 1.5 + 1.0);
    EXPECT_GE(took, 1.4);
  }
}

TEST_F(DeviceTest, BadArgumentsAndPortsFailBeforeReadingTheLogger) {
  LoggerEmulator logger(BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 10)));
  MapPort(3, logger.Path());
  MapPort(4, "/dev/null");
  WritePrevious();
  // Only ports 3 and 4 are mapped, so port 5 is unusable, and port 4 maps to /dev/null, which must
  // be rejected too. Ports 300 and -1 and a missing or empty folder are bad arguments.
  EXPECT_EQ(Library().Download(5, 0, 0, folder_.string()), kDevicePortUnusable);
  EXPECT_EQ(Library().Download(4, 0, 0, folder_.string()), kDevicePortUnusable);
  EXPECT_EQ(Library().Download(300, 0, 0, folder_.string()), kDeviceBadArgument);
  EXPECT_EQ(Library().Download(-1, 0, 0, folder_.string()), kDeviceBadArgument);
  EXPECT_EQ(Library().Download(3, 0, 0, (folder_ / "missing").string()), kDeviceBadArgument);
  EXPECT_EQ(Library().Download(3, 0, 0, ""), kDeviceBadArgument);
  // Daylight-saving values beyond a day would write dates that read back as null.
  for (const double dst : {24.5, -25.0, 1e9, -1e300}) {
    EXPECT_EQ(Library().Download(3, 0, dst, folder_.string()), kDeviceBadArgument) << dst;
  }
  // No case may have reached the logger: every check happens before any memory read.
  EXPECT_EQ(logger.ReadRequests(), 0);
  ExpectPreviousKept();
}

TEST_F(DeviceTest, AFileThatCannotBeWrittenFailsTheDownload) {
  LoggerEmulator logger(BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 10)));
  fs::create_directory(Nav());  // gps_log.nav is a folder: the rename over it fails
  EXPECT_EQ(Download(logger), kDeviceFileFailed);
  EXPECT_TRUE(fs::is_directory(Nav()));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
      << "no temporary file may stay behind";
}

TEST_F(DeviceTest, PortZeroFindsTheLoggerAmongThePorts) {
  EmulatorFaults silent;
  silent.silent = true;
  LoggerEmulator quiet(BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 10)), silent);
  LoggerEmulator logger(BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 10)));
  MapPort(5, quiet.Path());
  MapPort(9, logger.Path());
  // Port 0 tries the mapped ports. The silent logger on port 5 does not stop the search, and the
  // answering logger on port 9 supplies the records.
  EXPECT_EQ(Library().Download(0, 0, 0, folder_.string()), 0);
  EXPECT_EQ(ReadNav().records.size(), 10u);
  EXPECT_GT(logger.ReadRequests(), 0);
  ClearPortVariables();
  // With only the silent logger mapped, the search finds nothing and reports no logger.
  MapPort(5, quiet.Path());
  EXPECT_EQ(Library().Download(0, 0, 0, folder_.string()), kDeviceNoLogger);
}

// --- purge
// ------------------------------------------------------------------------------------------

TEST_F(DeviceTest, PurgeErasesTheLogOnceTheLoggerConfirms) {
  EmulatorFaults slowErase;
  // The erase answer is delayed by 1500 ms; Purge must wait for the confirmation, and exactly one
  // erase may be counted.
  slowErase.eraseDelayMs = 1500;
  LoggerEmulator logger(BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 20000)),
                        slowErase);
  MapPort(3, logger.Path());
  EXPECT_EQ(Library().Purge(3), kDeviceOk);
  EXPECT_EQ(logger.Erases(), 1);
  // After the erase the emulator reports nothing used, so the download returns 0 and writes an
  // empty file.
  EXPECT_EQ(Download(logger), 0);
  EXPECT_EQ(ReadText(Nav()), "");
}

TEST_F(DeviceTest, PurgeFailsWhenTheLoggerRefusesOrIsSilent) {
  EmulatorFaults refusing, silent;
  refusing.refuseErase = true;
  silent.silent = true;
  LoggerEmulator refuser(BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 10)), refusing);
  LoggerEmulator quiet(BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 10)), silent);
  MapPort(3, refuser.Path());
  MapPort(4, quiet.Path());
  // A refused erase is a failed transfer, and a silent logger counts as absent; neither emulator
  // may have erased.
  EXPECT_EQ(Library().Purge(3), kDeviceTransferFailed);
  EXPECT_EQ(Library().Purge(4), kDeviceNoLogger);
  EXPECT_EQ(refuser.Erases() + quiet.Erases(), 0);
}

// --- geolark-cli
// ------------------------------------------------------------------------------------

TEST_F(DeviceTest, CliDownloadPrintsTheUsageAsTheWindowShowsIt) {
  LoggerEmulator logger(BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), 20000)));
  MapPort(3, logger.Path());
  const std::string cli = GEOLARK_CLI;
  // The CLI prints the same integer share that Download returns, followed by a percent sign: 32%
  // for 20000 points.
  auto r = RunCommand(cli + " download --port 3 --unit nautical --dst 2 " + folder_.string());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "32%\n");
  EXPECT_EQ(ReadNav().records.size(), 20000u);

  // Port 4 is not mapped, so the CLI exits with 1 and prints the text for an unusable port.
  r = RunCommand(cli + " download --port 4 " + folder_.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("The serial port does not exist or cannot be opened."), std::string::npos)
      << r.output;

  r = RunCommand(cli + " purge --port 3");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(logger.Erases(), 1);

  // The help must show how to map a pseudo-terminal to a port through the environment.
  r = RunCommand(cli + " download --help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("GEOLARK_PORT_3=/dev/pts/7 geolark-cli download --port 3 ."),
            std::string::npos)
      << r.output;
  // An unparsable --dst value is a usage error with exit status 2, apart from the device failure
  // status 1.
  r = RunCommand(cli + " download --dst x " + folder_.string());
  EXPECT_EQ(r.status, 2) << r.output;
}

}  // namespace
}  // namespace geolark
