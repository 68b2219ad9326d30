// libFuzzer target: the track readers on arbitrary bytes. The first byte picks the reader and
// the reading step, so that every reader sees tags, values and lines cut at every place; the
// same bytes read in one piece must give the same records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/TrackReader.h"

namespace {

std::string Records(const geolark::ITrackReader& reader, std::string_view text, std::size_t chunk) {
  geolark::ByteSource source(text, "fuzz", chunk);
  geolark::TrackBuilder builder(0);
  std::string out;
  try {
    reader.Read(source, builder);
  } catch (const geolark::GeolarkError& e) {
    return std::string("error: ") + e.what();
  }
  geolark::TLoadReport report;
  for (const geolark::LogRecord& r : builder.Finish(report).records) {
    geolark::AppendNavLine(out, r, geolark::RecordTexts{});
  }
  return out + report.SkippedText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto& readers = geolark::TrackReaders();
  const geolark::ITrackReader& reader = *readers[data[0] % readers.size()];
  const std::size_t chunk = 1 + data[0] / readers.size() % 16;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (Records(reader, text, chunk) != Records(reader, text, 1 << 20)) __builtin_trap();
  return 0;
}
