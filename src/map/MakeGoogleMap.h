// File helpers of the map page pass.
#pragma once

#include <string>

namespace geolark {

// Removes the ordinary files directly inside a folder: not subfolders, not hidden files (names
// starting with "."), not symbolic links. Failures are not reported.
void DeleteAllFilesWithinDirectory(const std::string& folder);

// Copies a regular file to `to` through a file beside it renamed into place; false when the
// source is not a regular file or the copy failed (nothing is left at `to` then, or the file that
// was there).
bool CopyFileBeside(const std::string& from, const std::string& to);

}  // namespace geolark
