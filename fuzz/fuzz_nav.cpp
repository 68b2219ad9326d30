// libFuzzer target: the nav reader and the line writer on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/LogDataSet.h"
#include "store/NavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    geolark::LogData log = geolark::ParseNav(text, "fuzz.nav");
    geolark::TLogDataSet set;
    set.Open(std::move(log));
    std::string out;
    for (set.First(); !set.Eof(); set.Next()) {
      geolark::AppendNavLine(out, set.Current(), set.CurrentTexts());
    }
    // What the writer writes reads back to the same lines.
    geolark::TLogDataSet again;
    again.Open(geolark::ParseNav(out, "again.nav"));
    std::string out2;
    for (again.First(); !again.Eof(); again.Next()) {
      geolark::AppendNavLine(out2, again.Current(), again.CurrentTexts());
    }
    if (out != out2) __builtin_trap();
  } catch (const geolark::GeolarkError&) {
    // Over-long lines and too many columns are refused with a message.
  }
  return 0;
}
