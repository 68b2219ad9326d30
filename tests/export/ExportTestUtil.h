// Fixtures of the export tests: a scratch folder, files as text, a data module over nav lines.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/DataModuleGeolark.h"

namespace geolark::test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "geolark-export-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // Names in the folder, sorted (temporary files would show here).
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

inline std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteText(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Runs a shell command; its standard output.
inline std::string Run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = ::pclose(p);
  if (status) *status = rc;
  return out;
}

// A data module whose view (all named modes) holds the records of `nav`.
inline void LoadNavText(TdmGeolark& dm, const std::string& nav) {
  dm.LoadData(ParseNav(nav, "test.nav"));
  dm.SelectAllModes();
}

// n records one second apart from 2009/05/12 14:03:00, mode 1; `photoAt` (1-based) gets a
// photo file name.
inline std::string NumberedNav(int n, int photoAt = 0, const std::string& photoFolder = "/p",
                               const std::string& photoName = "IMG_7.JPG") {
  std::string nav;
  for (int i = 1; i <= n; ++i) {
    char line[160];
    std::snprintf(line, sizeof line, "2009/05/12 14:%02d:%02d,121.%d,E,25.%d,N,%d,%d.5,1,3,",
                  3 + i / 60, i % 60, i, i, i, i);
    nav += line;
    if (i == photoAt)
      nav += photoFolder + "," + photoName;
    else
      nav += ",";
    nav += ",\r\n";
  }
  return nav;
}

}  // namespace geolark::test
