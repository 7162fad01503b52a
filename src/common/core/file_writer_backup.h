// The backup of a file about to be rewritten (hemlet-batch --backup).
#pragma once

#include <string>
#include <sys/stat.h>

namespace hemlet::files {

// Makes backupPath a copy of what from holds after its position (the old
// bytes: see FileWriter::openOldBytes), with the owner (where the system lets
// it be kept, as cp -p does), permissions and times of old (the file's status
// before a rewrite), flushed to the disk. An existing file at backupPath is
// replaced in one rename, so it stays whole until the copy is; a link there
// is replaced, not followed. Returns 0 or the errno value; on failure, or
// when a signal ends the program meanwhile, nothing is left of the attempt.
int keepBackup(int from, const std::string& backupPath, const struct stat& old);

}  // namespace hemlet::files
