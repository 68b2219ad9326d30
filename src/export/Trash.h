// Moving files to the desktop trash (the freedesktop.org trash of the user's home: files/ and
// info/*.trashinfo under $XDG_DATA_HOME/Trash, by default ~/.local/share/Trash), so that the
// removal can be undone from the file manager.
#pragma once

#include <string>

namespace geolark {

// Moves the file or folder `path` to the trash. When no trash can be had (no home folder, another
// file system than the trash's), the item is deleted instead. Returns false only when the item
// could be neither trashed nor deleted; nothing is reported.
bool MoveToTrash(const std::string& path);

}  // namespace geolark
