// The map page writer: gmap.html, the page that shows the view on a map with a start marker, an
// end marker, one camera marker per photo record and the track loaded from gmap.gpx.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/DateTime.h"

namespace geolark {

// Percent-encoding of the page's addresses: letters, digits, "." and ":" stay; a backslash and
// the folder separator "/" become "/"; a space becomes "+" (spaceAsPlus) or "%20"; every other
// byte becomes "%" and two upper-case hexadecimal digits.
std::string UrlEncode(std::string_view text, bool spaceAsPlus);

// The file URL of an absolute path: "file:///" + UrlEncode(path without its leading "/").
std::string FileUrl(std::string_view path);

// The address of the map page in a folder: the file URL of folder + "/gmap.html".
std::string MapURL(std::string_view startFolder);

inline constexpr std::string_view kMapPageName = "gmap.html";

class TGMap {
 public:
  TGMap() = default;

  void SetPageFolder(std::string value) { PageFolder = std::move(value); }
  void SetMapsBase(std::string value) { MapsBase = std::move(value); }
  void SetStartLatitude(std::string_view value) { StartLatitude = Short(value); }
  void SetStartLongitude(std::string_view value) { StartLongitude = Short(value); }
  void SetPointLatitude(std::string_view value) { PointLatitude = Short(value); }
  void SetPointLongitude(std::string_view value) { PointLongitude = Short(value); }
  void SetEndLatitude(std::string_view value) { EndLatitude = Short(value); }
  void SetEndLongitude(std::string_view value) { EndLongitude = Short(value); }
  void SetPhotoPath(std::string value) { PhotoPath = std::move(value); }
  void SetMarkerNo(std::int32_t value) { MarkerNo = value; }
  void SetPointDateTime(DateTime value) { PointDateTime = value; }

  const std::vector<std::string>& GetLines() const { return Lines; }

  // Starts the page: head, the start of load(), the two icons and the start marker. The page
  // file itself is only written, whole, by WriteMapFooter.
  void WriteMapHeader();
  // One photo marker, named by MarkerNo.
  void WritePhotoMarker();
  // The end marker, the track script, the body with a map box of (width - 20) x (height - 20)
  // pixels; then writes the page to PageFolder/gmap.html (beside, then renamed over it).
  // Throws GeolarkError naming the file when it cannot be written.
  void WriteMapFooter(std::int32_t width, std::int32_t height);

  static std::string UrlEncode(std::string_view text, bool spaceAsPlus) {
    return geolark::UrlEncode(text, spaceAsPlus);
  }

 private:
  static std::string Short(std::string_view value) { return std::string(value.substr(0, 255)); }
  void Add(std::string line) { Lines.push_back(std::move(line)); }
  std::string InfoText(std::string_view lon, std::string_view lat) const;

  std::vector<std::string> Lines;
  std::string PageFolder;
  std::string MapsBase;
  std::string StartLatitude, StartLongitude;
  std::string PointLatitude, PointLongitude;
  std::string EndLatitude, EndLongitude;
  std::string PhotoPath;
  std::int32_t MarkerNo = 0;
  DateTime PointDateTime = kNullDateTime;
};

}  // namespace geolark
