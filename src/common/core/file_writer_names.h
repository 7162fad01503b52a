// The names and folders the file writer works with: the file a link stands
// for, the links it refuses to follow, and the hidden work files it names
// beside a file.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace hemlet::files {

// Follows a chain of symbolic links to the name that is no link (or does not
// exist yet: a dangling link is saved by creating what it names).
std::string resolveLinks(std::string path);

// The first symbolic link on the way to path (in its folders or at its end)
// that nobody should follow: one in a sticky folder that every user may
// write (/tmp), owned neither by this user nor by the folder's owner, which
// another user may have planted there to have this one write elsewhere. The
// kernel refuses these when fs.protected_symlinks is set; this is refused
// whatever the setting. Nothing when every link on the way is safe.
std::optional<std::string> refusedLink(const std::string& path);

// The folder a name is in: "." for a bare name.
std::string folderOf(const std::string& path);

// The last name of a path.
std::string nameOf(const std::string& path);

// Flushes a folder's entries to the disk, so that a crash cannot lose a rename.
void syncFolder(const std::string& folder);

// Whether name is that of a hidden work file (".hm" and six letters).
bool isWorkFileName(const std::string& name);

// A random name for a hidden work file in folder.
std::string hiddenName(const std::string& folder);

// A new hidden file in folder, named ".hm" and six random letters: short, so
// that a file name near the system's limit still leaves room for it. Returns
// its descriptor, its name in name; -1 with errno set when the folder refuses.
int createHidden(const std::string& folder, mode_t mode, std::string& name);

}  // namespace hemlet::files
