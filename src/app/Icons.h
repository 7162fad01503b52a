#pragma once
#include <QIcon>
#include <QPalette>
#include <QPixmap>

namespace hemlet {
// The 14 pictures of the command table, by index (0 new … 13 version information).
// They are drawn when shown, in the application's palette of that moment.
QIcon commandIcon(int index);
// One picture drawn in the given palette.
QPixmap commandPicture(int index, int size, const QPalette& palette);
// The application's own icon.
QIcon applicationIcon();
}  // namespace hemlet
