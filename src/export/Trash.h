// Moving files to the desktop trash (the freedesktop.org trash of the user's home: files/ and
// info/*.trashinfo under $XDG_DATA_HOME/Trash, by default ~/.local/share/Trash), so that the
// removal can be undone from the file manager.
#pragma once

#include <string>

namespace geolark {

// Moves the file or folder `path` to the trash; an item on another file system than the trash is
// copied into it and then removed. Never deletes an item that is not in the trash: false, with
// the item left as it was, when no trash can be had or the move fails. True for a missing item.
bool MoveToTrash(const std::string& path);

}  // namespace geolark
