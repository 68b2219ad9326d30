// Writing a file completely or not at all.
#pragma once

#include <string>
#include <string_view>

namespace geolark {

// Writes `content` to a new file beside `fileName`, flushes it to disk (unless `syncToDisk` is
// false: a file the program makes anew whenever it is needed) and renames it over `fileName`. On
// any failure the temporary file is removed, an earlier file of that name stays as it was, and
// GeolarkError names the file and the cause. AtomicFileWriter writes in pieces.
void WriteFileAtomically(const std::string& fileName, std::string_view content,
                         bool syncToDisk = true);

}  // namespace geolark
