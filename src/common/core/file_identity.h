// A document's file as the desktop last read or wrote it, so that a change
// another program made since is seen before a save would overwrite it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace hemlet::files {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;   // modification time, in nanoseconds
    std::uint64_t checksum = 0;  // of the bytes read or written
    std::int64_t seenAt = 0;     // when this was taken, on the clock of file times
    // The status at which the file was last found to hold other bytes, so
    // that looking again (each time the window becomes active) reads nothing.
    struct {
        dev_t device = 0;
        ino_t inode = 0;
        std::int64_t modified = -1;
    } changedAt;
};

// The identity of a file whose status is st and whose bytes are bytes, now.
FileIdentity identityOf(const struct stat& st, std::string_view bytes);
// The same from the checksum of its bytes (checksum.h).
FileIdentity identityOf(const struct stat& st, std::uint64_t checksum);

enum class FileChange { Same, Changed, Gone };

// Whether the file at path still is what known describes. Its status decides
// where it can: another size is a change, and the same file, size and time a
// while after that time are no change. Otherwise (the file replaced or touched,
// or its time too close to the moment known was taken for a later change to
// show in it) the bytes are read and their checksum decides; when they are the
// same, known is brought up to date, so that the next look is cheap again;
// when they differ, known remembers that status.
// A file that cannot be looked at counts as the same: nothing can be said.
FileChange changeSince(const std::string& path, FileIdentity& known);

}  // namespace hemlet::files
