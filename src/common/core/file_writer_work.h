// The new file a write fills before it takes its name. Where the file system
// offers it (O_TMPFILE), it has no name until it is whole, so an interrupted
// write leaves nothing behind. Elsewhere it has a hidden name beside the
// target (file_writer_names.h), locked while its writer lives, so that a
// later write in that folder tells a dead writer's leftover from a living
// writer's work and removes the leftover.
#pragma once

#include <string>
#include <sys/types.h>

namespace hemlet::files {

struct WorkFile {
    int fd = -1;
    std::string folder;
    std::string name;  // its hidden name, once it has one; empty while unnamed
};

// Makes a work file in folder with mode (less the umask), after the
// leftovers there (removeLeftovers). Returns 0 or the errno value (EACCES or
// EPERM when the folder takes no new file).
int createWork(const std::string& folder, mode_t mode, WorkFile& work);

// Gives the work file, whose bytes are on the disk, the name target: in one
// step, replacing what stands there (a link is replaced, not followed).
// Returns 0 or the errno value; on failure the work file stays as it was.
int nameWork(WorkFile& work, const std::string& target);

// Closes the work file and removes the name it has, if any.
void discardWork(WorkFile& work);

// Removes this program's leftover work files in folder: hidden work files of
// this user, unchanged since this program started, that no writer holds.
// Only the first time for each folder: a program that found none there
// leaves none either. A renamed work file leaves its hidden name for a moment,
// so a kill at that moment leaves one, whatever the file system offers.
void removeLeftovers(const std::string& folder);

}  // namespace hemlet::files
