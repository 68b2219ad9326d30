/*
 * Gives each Field its column name and kind (text or number), and tells whether a filename holds
 * anything visible.
 */
#include "store/LogRecord.h"

namespace geolark {

std::string_view FieldName(Field field) {
  static constexpr std::array<std::string_view, kFieldCount> kNames = {
      "GPS_DATETIME", "LONGITUDE",     "EW",   "LATITUDE", "NS",      "ALTITUDE", "SPEED",
      "MODE",         "JOURNEY_INDEX", "PATH", "FILENAME", "RESERVED"};
  // The table follows the enum's order, so a Field's value indexes it directly.
  return kNames[static_cast<std::size_t>(field)];
}

bool IsTextField(Field field) {
  switch (field) {
    case Field::EW:
    case Field::NS:
    case Field::PATH:
    case Field::FILENAME:
    case Field::RESERVED:
      return true;
    default:
      return false;
  }
}

bool HasPhotoName(std::string_view filename) {
  for (char c : filename) {
    // Only bytes above space count, so a name of blanks, tabs or line ends alone gives false.
    if (static_cast<unsigned char>(c) > ' ') return true;
  }
  return false;
}

}  // namespace geolark
