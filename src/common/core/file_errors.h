// What went wrong with a file, in the words both programs use: one cause,
// one message, on the desktop and on hemlet-batch's standard error.
#pragma once

#include <string>
#include <string_view>

namespace hemlet::files {

// The reason a system error gives, in Japanese ("空き領域が足りません").
std::string systemReason(int err);

// True for the errors of a disk without room (full, or the user's quota used up).
bool isOutOfRoom(int err);

// The reason a write failed. Where a disk without room is not the file's own
// (the folder its journal had to go to), shownFolder names it.
std::string writeFailureReason(int err, std::string_view shownFolder = {});

}  // namespace hemlet::files
