#include "export/ExportTexts.h"

#include "store/TextForms.h"

namespace geolark {

namespace {

void Append2(std::string& out, int v) {
  out.push_back(static_cast<char>('0' + v / 10 % 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

}  // namespace

void AppendFloatField(std::string& out, const LogRecord& r, std::uint8_t nullBit, double value) {
  if (!r.IsNull(nullBit)) AppendFloatText(out, value);
}

void AppendIntegerField(std::string& out, const LogRecord& r, std::uint8_t nullBit,
                        std::int64_t value) {
  if (!r.IsNull(nullBit)) AppendInteger(out, value);
}

void AppendIsoDateTime(std::string& out, DateTime value) {
  const DateParts p = DecodeDateTime(value);
  Append2(out, p.year / 100);
  Append2(out, p.year % 100);
  out.push_back('-');
  Append2(out, p.month);
  out.push_back('-');
  Append2(out, p.day);
  out.push_back('T');
  Append2(out, p.hour);
  out.push_back(':');
  Append2(out, p.minute);
  out.push_back(':');
  Append2(out, p.second);
  out.push_back('Z');
}

std::string GpxTrackName(DateTime first) {
  const DateParts p = DecodeDateTime(first);
  std::string out = "Track";
  Append2(out, p.month);
  Append2(out, p.day);
  out.push_back('_');
  Append2(out, p.hour);
  Append2(out, p.minute);
  return out;
}

std::string PhotoFullPath(const RecordTexts& texts) {
  return texts.path + "/" + texts.filename;
}

}  // namespace geolark
