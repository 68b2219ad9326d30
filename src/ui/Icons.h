// The program's pictures, drawn at run time: toolbar and photo glyphs, the tree's pictures, the
// two pictures of the filter button and the splash picture.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <string_view>

namespace geolark {

// A glyph for a command by the control's name ("ButtonDownload", "ButtonOpenFile", ...).
QIcon CommandIcon(std::string_view controlName, int size = 48);
// The tree's pictures: 0 all / selected mode, 1 to 4 the modes, 5 a journey (32 x 32).
QPixmap TreeImage(int index);
// The filter button's pictures: 0 range selection off, 1 on (60 x 60).
QPixmap FilterImage(int index);
// Small decoration pictures of the toolbar and filter bar ("clock", "interval", "logger", ...).
QPixmap SmallPicture(std::string_view kind, int size = 24);
// The splash picture, 623 x 317.
QPixmap SplashPicture(const QString& version);

}  // namespace geolark
