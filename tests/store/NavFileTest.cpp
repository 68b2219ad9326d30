/*
 * Tests the nav reader and writer. ParseNav turns comma-separated text into LogData, whose records
 * index into a texts table where entry 0 serves records without texts, and AppendNavLine writes a
 * record back as twelve columns ending in CR LF. The reader binds columns by position, accepts
 * loose number forms, trims and caps texts, and throws GeolarkError naming the file and line for
 * over-wide or over-long lines. ParseNavInParts and ReadNavFile must give the same records as a
 * single pass, and the writer's output must read back to itself.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "store/LogDataSet.h"
#include "store/NavFile.h"

namespace geolark {
namespace {

LogData Parse(std::string_view text) {
  return ParseNav(text, "test.nav");
}

// Every comparison goes through this: one record written with the texts entry it points to.
std::string Line(const LogData& d, std::size_t i) {
  std::string out;
  AppendNavLine(out, d.records[i], d.texts[d.records[i].texts]);
  return out;
}

TEST(NavReader, LineEnds) {
  // CR LF, lone LF and lone CR end lines; empty lines give no record.
  const auto d = Parse(
      "2008/05/17 14:03:09,1\r\n\r\n2008/05/17 14:03:10,2\n2008/05/17 14:03:11,3\r"
      "\n\n2008/05/17 14:03:12,4");
  // CR LF, lone LF, lone CR, the empty lines between them and a final line with no end give
  // exactly four records.
  ASSERT_EQ(d.records.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(d.records[i].longitude, double(i + 1));
}

TEST(NavReader, QuotedSectionsKeepCommasAndLineBreaks) {
  // Inside double quotes a comma and a CR LF belong to the text, and a doubled quote stands for
  // one quote.
  const auto d = Parse(
      "2008/05/17 14:03:09,1,E,2,N,3,4,1,0,\"C:\\My, Photos\",\"a \"\"b\"\".jpg\",\"x\r\ny\"\r\n"
      "2008/05/17 14:03:10,1,E,2,N,3,4,1,0\r\n");
  ASSERT_EQ(d.records.size(), 2u);
  const RecordTexts& t = d.texts[d.records[0].texts];
  EXPECT_EQ(t.path, "C:\\My, Photos");
  EXPECT_EQ(t.filename, "a \"b\".jpg");
  EXPECT_EQ(t.reserved, "x\r\ny");
  // The second line has no text columns, so it points at entry 0.
  EXPECT_EQ(d.records[1].texts, 0u);
}

TEST(NavReader, ColumnsBindByPosition) {
  const auto d = Parse(
      "2008/05/17 14:03:09,121.5634,E,25.0339,N,12,35.2,1,3\n"         // nine columns
      "2008/05/17 14:03:09,1,W,2,S,3,4,2,5,p,f,r,x,y,z\n"              // fifteen
      "   \n"                                                          // blanks only
      " 2008/05/17 14:03:09 ,\t7. ,East,N22.5,\"N\",-12,+3,x,1e3\n");  // odd but readable
  ASSERT_EQ(d.records.size(), 4u);
  // A nine-column line is written back with three empty text columns added.
  EXPECT_EQ(Line(d, 0), "2008/05/17 14:03:09,121.5634,E,25.0339,N,12,35.2,1,3,,,\r\n");
  // Columns after the twelfth are dropped.
  EXPECT_EQ(Line(d, 1), "2008/05/17 14:03:09,1,W,2,S,3,4,2,5,p,f,r\r\n");
  // A line of blanks still makes a record, with the null date and every other column empty.
  EXPECT_EQ(Line(d, 2), "1899/12/30 00:00:00,,,,,,,,,,,\r\n");
  const LogRecord& r = d.records[3];
  EXPECT_EQ(FormatNavDateTime(r.dateTime), "2008/05/17 14:03:09");
  // Blanks and tabs around fields are trimmed, "7." reads as 7, "East" keeps only its first
  // letter, and the letter before "22.5" is skipped.
  EXPECT_EQ(r.longitude, 7);
  EXPECT_EQ(r.EW(), "E");
  EXPECT_EQ(r.latitude, 22.5);
  EXPECT_EQ(r.NS(), "N");
  EXPECT_EQ(r.altitude, -12);
  EXPECT_EQ(r.speed, 3);
  EXPECT_TRUE(r.IsNull(LogRecord::kModeNull));
  // Mode "x" and journey "1e3" fail integer parsing, so both columns stay null.
  EXPECT_TRUE(r.IsNull(LogRecord::kJourneyNull));  // integers take no exponent
}

TEST(NavReader, FloatAndIntegerColumns) {
  struct FloatCase {
    const char* text;
    bool valid;
    double value;
  };
  // A leading letter is skipped and a lone "-" reads as 0. A comma or blank among the digits is
  // dropped, so "1,5" gives 15 and "12 5" gives 125. Two points, a bare exponent, an exponent out
  // of range or two signs fail.
  const FloatCase floats[] = {
      {"22.5", true, 22.5},  {"N22.5", true, 22.5}, {"7.", true, 7},     {"-", true, 0},
      {"1.5E3", true, 1500}, {"2e-2", true, 0.02},  {"+4", true, 4},     {"1,5", true, 15},
      {"abc", false, 0},     {"", false, 0},        {"1.2.3", false, 0}, {"1e", false, 0},
      {"1e999", false, 0},   {"E5", false, 0},      {"--1", false, 0},   {"12 5", true, 125},
  };
  for (const auto& c : floats) {
    // Starting from -1 shows that a valid parse really stores its value.
    double v = -1;
    EXPECT_EQ(ParseNavFloat(c.text, v), c.valid) << c.text;
    if (c.valid) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  std::int32_t i = 0;
  // Integers take the full int32 range and nothing past it; a point, a bare sign or a leading
  // blank fails.
  EXPECT_TRUE(ParseNavInteger("-2147483648", i));
  EXPECT_EQ(i, INT32_MIN);
  EXPECT_FALSE(ParseNavInteger("2147483648", i));
  EXPECT_FALSE(ParseNavInteger("12.0", i));
  EXPECT_FALSE(ParseNavInteger("-", i));
  EXPECT_FALSE(ParseNavInteger(" 1", i));
}

// Plain decimal columns take a quick path: it must read every one exactly as from_chars does.
TEST(NavReader, PlainFloatColumnsReadExactly) {
  // Fixed edge cases: tiny values, more digits than a double holds exactly, signed zero, and
  // points at either end.
  std::vector<std::string> texts = {"0.1",
                                    "121.563412",
                                    "-33.45",
                                    "123456789012345",
                                    "5.",
                                    ".5",
                                    "-0.0",
                                    "+7.25",
                                    "0.0000000000000000000001",
                                    "9007199254740993",
                                    "1.7976931348623157"};
  std::mt19937_64 rng(11);
  for (int i = 0; i < 50000; ++i) {
    // Random texts of 1 to 17 digits, with an optional minus and a point before any digit; there
    // is no point when point equals digits.
    std::string t = rng() % 3 == 0 ? "-" : "";
    const int digits = 1 + static_cast<int>(rng() % 17);
    const int point = static_cast<int>(rng() % static_cast<std::uint64_t>(digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point) t += '.';
      t += static_cast<char>('0' + rng() % 10);
    }
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    double got = -1;
    ASSERT_TRUE(ParseNavFloat(t, got)) << t;
    // from_chars rejects a leading sign, so the sign is skipped and applied by hand.
    const std::size_t start = t[0] == '-' || t[0] == '+' ? 1 : 0;
    double expected = 0;
    std::from_chars(t.data() + start, t.data() + t.size(), expected);
    if (t[0] == '-') expected = -expected;
    // A negative zero becomes plain zero, so the reader must give +0 for "-0.0", and the signbit
    // check enforces it.
    if (expected == 0) expected = 0;
    EXPECT_TRUE(got == expected && std::signbit(got) == std::signbit(expected)) << t;
  }
}

TEST(NavReader, TextWidths) {
  const std::string longName(300, 'n');
  // "West" keeps one letter, a quoted doubled quote gives one quote character, and the
  // 300-character filename is cut to 256.
  const auto d = Parse("2008/05/17 14:03:09,1,West,2,\"\"\"\",3,4,1,0,," + longName + "\n");
  ASSERT_EQ(d.records.size(), 1u);
  EXPECT_EQ(d.records[0].EW(), "W");
  EXPECT_EQ(d.records[0].NS(), "\"");
  EXPECT_EQ(d.texts[d.records[0].texts].filename.size(), 256u);
}

TEST(NavReader, LimitsStopTheLoadNamingFileAndLine) {
  std::string cols121 = "2008/05/17 14:03:09";
  // 120 commas after the date make 121 columns; dropping one leaves the allowed 120.
  for (int i = 1; i < 121; ++i) cols121 += ",";
  std::string cols120 = cols121.substr(0, cols121.size() - 1);
  EXPECT_EQ(Parse(cols120 + "\n").records.size(), 1u);
  try {
    Parse("x\n\n" + cols121 + "\n");
    FAIL() << "121 columns were accepted";
  } catch (const GeolarkError& e) {
    EXPECT_STREQ(e.what(), "Cannot load \"test.nav\": line 3 has more than 120 columns.");
  }
  const std::string line16382(16382, 'a');
  EXPECT_EQ(Parse(line16382).records.size(), 1u);
  try {
    Parse("x\r\n" + std::string(17000, 'a'));
    FAIL() << "a 17000-character line was accepted";
  } catch (const GeolarkError& e) {
    EXPECT_STREQ(e.what(), "Cannot load \"test.nav\": line 2 is longer than 16382 characters.");
  }
}

// A large file is parsed in two parts at once; the split must never change a record, its texts,
// the order, or the line an error names. Each text puts something awkward at its middle.
TEST(NavReader, TwoPartsReadAsOne) {
  const std::string line = "2008/05/17 14:03:09,121.5,E,25.1,N,12,35.2,1,3\r\n";
  const std::string photo = "2008/05/17 14:03:10,1,E,2,N,3,4,1,0,/p,IMG_1.JPG,r\r\n";
  const std::string quoted = "2008/05/17 14:03:11,1,W,2,S,3,4,2,0,\"a,\r\nb\",\"x\"\"y\"\n";
  const auto many = [](const std::string& l, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += l;
    return out;
  };
  // Each case is also parsed in one part, so any difference can only come from where the split
  // falls.
  const std::string cases[] = {
      many(line, 20),
      many(photo, 7) + many(line, 6) + quoted + many(photo, 9),
      many(quoted, 12),                                             // line ends inside quotes
      many(line, 10) + "\r" + many("2008/05/17 14:03:12,9\r", 10),  // lone CRs
      many(line, 10) + "\"" + many(line, 10),                       // a quote left open
      "\xEF\xBB\xBF" + many(line, 3) + "\n\n\n" + many(photo, 3),
      many(line, 5) + "2008/05/17 14:03:13",  // no line end at the end
  };
  for (const std::string& text : cases) {
    // The last argument is the number of parts.
    const LogData whole = ParseNavInParts(text, "t.nav", 1);
    const LogData parts = ParseNavInParts(text, "t.nav", 2);
    ASSERT_EQ(parts.records.size(), whole.records.size()) << text;
    for (std::size_t i = 0; i < whole.records.size(); ++i) {
      EXPECT_EQ(Line(parts, i), Line(whole, i)) << i;
    }
  }
  // A failing line in either half is named by its number in the whole file.
  const std::string tooWide = "2008/05/17 14:03:09" + many(",1", 120) + "\r\n";
  for (const int at : {3, 17}) {
    std::string text = many(line, at) + tooWide + many(line, 20 - at);
    try {
      ParseNavInParts(text, "t.nav", 2);
      ADD_FAILURE() << "no error";
    } catch (const GeolarkError& e) {
      // The expected number is at + 1 because at good lines come before the wide one.
      EXPECT_NE(std::string(e.what()).find("line " + std::to_string(at + 1) + " "),
                std::string::npos)
          << e.what();
    }
  }
}

TEST(NavReader, LongFileReadFromDiskAsFromText) {
  // A file of several megabytes gives back the pages of its text as the parse passes them: lines
  // that span such a boundary (a quoted text with line breaks, long photo lines) read whole.
  std::mt19937 random(7);
  std::string text;
  int n = 0;
  // Builds about 9 MiB of mixed lines: one in fifty has a quoted text spanning line breaks with up
  // to 200 extra characters, one in fifty a long photo path, and the rest are plain records.
  while (text.size() < (std::size_t{9} << 20)) {
    const int kind = static_cast<int>(random() % 50);
    const std::string time =
        "2008/05/17 14:" + std::to_string(10 + n / 60 % 50) + ":" + std::to_string(10 + n % 50);
    if (kind == 0) {
      text += time + ",1,W,2,S,3,4,2,0,\"a,\r\n" + std::string(random() % 200, 'q') +
              "\r\nb\",\"x\"\"y\"\n";
    } else if (kind == 1) {
      text += time + ",1,E,2,N,3,4,1,0,/p/" + std::string(random() % 250, 'd') + ",IMG_" +
              std::to_string(n) + ".JPG,r\r\n";
    } else {
      text += time + ",121." + std::to_string(n) + ",E,25." + std::to_string(random() % 100000) +
              ",N,12,35.2,1,3\r\n";
    }
    ++n;
  }
  // The process id keeps this file apart from other runs of the test at the same time.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("geolark-long-" + std::to_string(::getpid()));
  std::ofstream(file, std::ios::binary) << text;
  const LogData read = ReadNavFile(file.string());
  std::filesystem::remove(file);
  // The records read from disk are checked against a one-part parse of the same text.
  const LogData whole = ParseNavInParts(text, "t.nav", 1);
  ASSERT_EQ(read.records.size(), whole.records.size());
  for (std::size_t i = 0; i < whole.records.size(); ++i) {
    ASSERT_EQ(Line(read, i), Line(whole, i)) << i;
  }
}

TEST(NavReader, ByteOrderMarkAndBlankLines) {
  // A UTF-8 byte-order mark is no part of the first date-time.
  const auto d = Parse(
      "\xEF\xBB\xBF"
      "2008/05/17 14:03:09,1\r\n");
  ASSERT_EQ(d.records.size(), 1u);
  EXPECT_NE(d.records[0].dateTime, kNullDateTime);
  // Memory is reserved for records, not lines: a million blank lines reserve nothing.
  const auto blank = Parse(std::string(1000000, '\n') + std::string(1000000, '\r'));
  EXPECT_EQ(blank.records.size(), 0u);
  EXPECT_EQ(blank.records.capacity(), 0u);
}

TEST(NavReader, OnlyRegularFilesAreReadAndTheMessageNamesThem) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("geolark-nav-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "log.nav").string();
  // A FIFO would block an open until a writer appears, so the reader must refuse it by type.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {fifo, "Cannot load \"" + fifo + "\": it is not a regular file."},      // would block
      {"/dev/zero", "Cannot load \"/dev/zero\": it is not a regular file."},  // would never end
      {dir.string(), "Cannot load \"" + dir.string() + "\": it is a folder, not a file."},
  };
  for (const auto& [file, message] : cases) {
    try {
      ReadNavFile(file);
      ADD_FAILURE() << file << " was read";
    } catch (const GeolarkError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(NavReader, MissingFileIsAnEmptyLog) {
  // A missing file gives an empty log, not an error.
  const auto d = ReadNavFile("/nonexistent/folder/gps_log.nav");
  EXPECT_TRUE(d.records.empty());
}

TEST(NavReader, OddFilesNeverCrash) {
  // Regression cases kept from fuzzing and by hand; each either loads or fails with a message.
  const std::filesystem::path dir = std::filesystem::path(GEOLARK_TEST_DATA) / "odd";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ++seen;
    try {
      const auto d = ReadNavFile(entry.path().string());
      for (const auto& r : d.records) EXPECT_LT(r.texts, d.texts.size());
      // What the writer makes of it reads back to the same lines.
      std::string written;
      for (std::size_t i = 0; i < d.records.size(); ++i) written += Line(d, i);
      // The written lines are parsed and written again, and both writes must match.
      const LogData back = Parse(written);
      std::string again;
      for (std::size_t i = 0; i < back.records.size(); ++i) again += Line(back, i);
      EXPECT_EQ(again, written) << entry.path();
    } catch (const GeolarkError& e) {
      EXPECT_NE(std::string(e.what()).find(entry.path().filename().string()), std::string::npos);
    }
  }
  // At least seven files must be seen, so a missing or empty folder fails the test.
  EXPECT_GE(seen, 7);
}

TEST(NavWriter, LineForms) {
  LogData d = Parse("2009/05/12 14:03:07,121.5634,E,25.0339,N,12,35.2,1,3,,,\r\n");
  EXPECT_EQ(Line(d, 0), "2009/05/12 14:03:07,121.5634,E,25.0339,N,12,35.2,1,3,,,\r\n");
  std::string csv;
  AppendNavLine(csv, d.records[0], d.texts[0], LineFormat::Csv);
  // The Csv form stops after the seven date, position, altitude and speed columns.
  EXPECT_EQ(csv, "2009/05/12 14:03:07,121.5634,E,25.0339,N,12,35.2\r\n");
}

TEST(NavWriter, TextWithCommaOrQuoteReadsBack) {
  const std::string original =
      "2009/05/12 14:03:07,70.6,W,33.8,S,12,0.000001,1,3,\"C:\\My, Photos\",\"say \"\"hi\"\".jpg\","
      "\"a\r\nb\"\r\n"
      "2009/05/12 14:03:08,70.6,W,33.8,S,12,1E+20,1,3,C:\\,plain.jpg,r\r\n"
      "2009/05/12 14:03:09,70.6,\" \",33.8,S,12,1,1,3,\" lead\",\"trail\t\",in side\r\n";
  const LogData d = Parse(original);
  std::string written;
  for (std::size_t i = 0; i < d.records.size(); ++i) written += Line(d, i);
  // The speed 0.000001 is written as 1E-6, while 1E+20 stays as it was. Texts with a comma, quote,
  // line break, or leading or trailing blank or tab are quoted, but one with only an inner space
  // is not.
  EXPECT_EQ(written,
            "2009/05/12 14:03:07,70.6,W,33.8,S,12,1E-6,1,3,\"C:\\My, Photos\","
            "\"say \"\"hi\"\".jpg\",\"a\r\nb\"\r\n"
            "2009/05/12 14:03:08,70.6,W,33.8,S,12,1E+20,1,3,C:\\,plain.jpg,r\r\n"
            "2009/05/12 14:03:09,70.6,\" \",33.8,S,12,1,1,3,\" lead\",\"trail\t\",in side\r\n");
  const LogData back = Parse(written);
  ASSERT_EQ(back.records.size(), 3u);
  std::string again;
  for (std::size_t i = 0; i < back.records.size(); ++i) again += Line(back, i);
  EXPECT_EQ(again, written);
}

}  // namespace
}  // namespace geolark
