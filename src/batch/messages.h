// What hemlet-batch says on standard error, and how it names files there.
#pragma once

#include <string>

namespace hemlet::batch {

// A file name as it may be printed: control characters and bytes of no
// character as \xNN, so that a name cannot drive the terminal.
std::string shownName(const std::string& name);

// The reason a system error gives, in the words of the messages.
std::string systemReason(int err);

// Prints "hemlet-batch: " and the message on standard error.
void printError(const std::string& message);

// While it lives, this thread's messages are added to a text instead of
// printed, so that inputs processed at once can report in the order given.
class HeldMessages {
public:
    explicit HeldMessages(std::string& into);
    ~HeldMessages();
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;
};

// The messages of an input that is not processed, under the name it is shown
// by. Each returns false, for the caller to return in turn.
bool cannotRead(const std::string& name, int err);
// A write that ran out of room on another disk than the file's own names
// farFolder, where its journal had to go.
bool cannotWrite(const std::string& name, int err, const std::string& farFolder = {});
bool refuseFolder(const std::string& name);
bool refuseReadOnly(const std::string& name);
// After a failed write the old bytes are back; where only their journal
// (keptCopy, when not empty) holds them, the user learns its name.
bool nameKeptCopy(const std::string& name, const std::string& keptCopy);
// A symbolic link on the way to name that is not followed (files::refusedLink).
bool refuseLink(const std::string& name, const std::string& link);
// An input another program cut short or rewrote while it was read.
bool refuseChangedWhileRead(const std::string& name);

}  // namespace hemlet::batch
