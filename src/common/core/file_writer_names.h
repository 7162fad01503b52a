// The names and folders the file writer works with: the file a link stands
// for, and the hidden work files it makes beside a file.
#pragma once

#include <string>
#include <sys/types.h>

namespace hemlet::files {

// Follows a chain of symbolic links to the name that is no link (or does not
// exist yet: a dangling link is saved by creating what it names).
std::string resolveLinks(std::string path);

// The folder a name is in: "." for a bare name.
std::string folderOf(const std::string& path);

// Where a copy goes when the file's own folder takes no new file: TMPDIR, or /tmp.
std::string temporaryFolder();

// Flushes a folder's entries to the disk, so that a crash cannot lose a rename.
void syncFolder(const std::string& folder);

// A new hidden file in folder, named ".hm" and six random letters: short, so
// that a file name near the system's limit still leaves room for it. Returns
// its descriptor, its name in name; -1 with errno set when the folder refuses.
int createHidden(const std::string& folder, mode_t mode, std::string& name);

}  // namespace hemlet::files
