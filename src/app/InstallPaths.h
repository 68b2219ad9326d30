// Where the programs find what is installed with them. An installed program lies in <prefix>/bin;
// its device library in <prefix>/lib/geolark and its data (map layer, language files) in
// <prefix>/share/geolark, whatever the prefix is. A program run from the build folder it was
// built in also finds the pieces where the build leaves them; an installed one never looks there.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace geolark {

// The folder of the running program; empty when it cannot be told.
std::filesystem::path ProgramFolder();
// <program folder>/../share/geolark
std::filesystem::path SharedDataFolder();
// <program folder>/../lib/geolark
std::filesystem::path PrivateLibraryFolder();
// The running program lies inside the build folder it was built in.
bool RunFromBuildTree();
// `file` is `folder` or lies below it.
bool IsInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace geolark
