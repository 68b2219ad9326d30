// Reading and replacing photo files: a photo is rewritten completely or not at all.
#pragma once

#include <string>
#include <string_view>

namespace geolark {

// The whole content of a photo file (or of another file of a photo: `what` names it in messages).
// Throws GeolarkError naming the file and the cause when it cannot be opened or read (it
// disappeared, its folder is gone, no right to read).
std::string ReadPhotoFile(const std::string& path, const char* what = "photo");

// Replaces the content of an existing photo file: written beside it, then renamed over it, keeping
// its mode (and its owner where allowed); a symbolic link is followed and the file it names is
// replaced. Throws GeolarkError naming the file and the cause, leaving the file as it was, when
// the photo is gone, is read-only (no write permission bit at all, or no right to write it), or
// cannot be rewritten.
void ReplacePhotoFile(const std::string& path, std::string_view content,
                      const char* what = "photo");

}  // namespace geolark
