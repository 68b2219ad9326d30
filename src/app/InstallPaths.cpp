/*
 * Finds the running program's folder through the /proc/self/exe link and derives the share/geolark
 * and lib/geolark folders beside its parent. IsInsideFolder compares the canonical forms of two
 * paths element by element, and RunFromBuildTree applies it once to the compiled-in build folder.
 */
#include "app/InstallPaths.h"

#ifndef GEOLARK_BUILD_DIR
// With no build folder compiled in, IsInsideFolder gets an empty folder and answers false, so
// RunFromBuildTree is then always false.
#define GEOLARK_BUILD_DIR ""
#endif

namespace geolark {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

fs::path SharedDataFolder() {
  const fs::path folder = ProgramFolder();
  return folder.empty() ? folder : (folder.parent_path() / "share" / "geolark");
}

fs::path PrivateLibraryFolder() {
  const fs::path folder = ProgramFolder();
  return folder.empty() ? folder : (folder.parent_path() / "lib" / "geolark");
}

bool IsInsideFolder(const fs::path& file, const fs::path& folder) {
  if (file.empty() || folder.empty()) return false;
  std::error_code ec;
  const fs::path f = fs::weakly_canonical(file, ec);
  if (ec) return false;
  const fs::path d = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  auto fi = f.begin();
  // Each element of the folder must equal the file's element at the same position; the file may
  // have more elements below it.
  for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
    if (di->empty()) continue;  // a trailing separator
    if (fi == f.end() || *fi != *di) return false;
  }
  return true;
}

bool RunFromBuildTree() {
  static const bool inside = IsInsideFolder(ProgramFolder(), GEOLARK_BUILD_DIR);
  return inside;
}

}  // namespace geolark
