#pragma once
#include <QIcon>

namespace hemlet {
// The 14 pictures of the command table, by index (0 new … 13 version information).
QIcon commandIcon(int index);
// The application's own icon.
QIcon applicationIcon();
}  // namespace hemlet
