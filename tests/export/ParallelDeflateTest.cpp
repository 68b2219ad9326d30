// ParallelDeflate: blocks compressed on several threads join into one deflate stream that
// inflates to the text written, with the CRC-32 and sizes of the whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include "ExportTestUtil.h"
#include "export/ParallelDeflate.h"

namespace geolark {
namespace {

std::string Inflate(const std::string& deflated) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::string out;
  char buffer[1 << 16];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  z.avail_in = static_cast<uInt>(deflated.size());
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  EXPECT_EQ(result, Z_STREAM_END);  // one stream, ended exactly once
  EXPECT_EQ(z.avail_in, 0u);
  inflateEnd(&z);
  return out;
}

TEST(ParallelDeflate, BlocksJoinIntoOneStreamOfTheWholeText) {
  test::TempDir dir;
  // Empty, within one block, and across several 1 MB blocks written in odd pieces, with
  // repeats that reach back over block ends (the dictionary carries them).
  std::string long_text;
  for (int i = 0; long_text.size() < 3500000; ++i) {
    long_text += "<Placemark><name>" + std::to_string(i % 977) + "</name></Placemark>\r\n";
  }
  for (const std::string& text : {std::string(), std::string("<kml/>"), long_text}) {
    for (const unsigned threads : {1u, 3u}) {
      const std::string file = dir / "doc.deflate";
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(fd, 0);
      ParallelDeflate deflater(fd, "doc.kml", 9, threads);
      for (std::size_t at = 0; at < text.size(); at += 70001) {
        deflater.Write(std::string_view(text).substr(at, 70001));
      }
      deflater.Finish();
      ::close(fd);
      const std::string deflated = test::ReadText(file);
      EXPECT_EQ(deflater.Size(), text.size());
      EXPECT_EQ(deflater.CompressedSize(), deflated.size());
      EXPECT_EQ(deflater.Crc(),
                crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
      EXPECT_TRUE(Inflate(deflated) == text) << text.size() << " bytes, " << threads << " threads";
    }
  }
}

TEST(ParallelDeflate, AWriteThatFailsNamesTheFile) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ParallelDeflate deflater(fd, "doc.kml", 9, 2);
  // The failure shows at the write that finds an earlier block's write failed, or at the end.
  try {
    deflater.Write(std::string(3000000, 'x'));
    deflater.Finish();
    ADD_FAILURE() << "a full device took the stream";
  } catch (const GeolarkError& e) {
    EXPECT_STREQ(e.what(), "Cannot write \"doc.kml\": No space left on device.");
  }
  ::close(fd);
}

}  // namespace
}  // namespace geolark
