// The rollback journal of a rewrite in place (its place, format and rules
// are in file_writer.h): made before the first old byte is overwritten,
// removed once the new bytes are on the disk, and used by whoever opens the
// file next when its writer died in between.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace hemlet::files {

// The user's private folder for journals that cannot go beside their file:
// $XDG_STATE_HOME/hemlet when that is an absolute path, otherwise
// ~/.local/state/hemlet.
std::string stateFolder();

// The journal of the file with status st: "DEV-INO.hemlet-journal", its
// device and inode in hex, so that every name of a file with hard links finds
// it. It goes beside the file at target (links resolved), hidden by a dot,
// or in the state folder.
std::string journalName(const struct stat& st);
std::string journalBeside(const std::string& target, const struct stat& st);
std::string journalInStateFolder(const struct stat& st);

class Journal {
public:
    static constexpr off_t kDataOffset = 128;

    Journal() = default;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    // Closes the journal, leaving it where it is.
    ~Journal() { close(); }

    // Copies the old bytes of the file at target, open at fd with status old,
    // into a new journal, and flushes it to the disk. Returns 0 or the errno
    // value (EAGAIN when the file changed while it was copied, EBUSY when
    // another write of it is under way); then nothing is left of it.
    int create(const std::string& target, int fd, const struct stat& old);
    // Puts the old bytes, length and times back into the file open at fd,
    // flushed to the disk. Returns 0 or the errno value.
    int putBack(int fd) const;
    // The new bytes are on the disk: the journal is marked done and removed.
    void finish();
    // The file holds its old bytes again: the journal is removed.
    void remove();
    void close();

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // The state folder, when the journal went there or failed there; else empty.
    const std::string& farFolder() const { return farFolder_; }

private:
    int fd_ = -1;
    std::string path_;
    std::string farFolder_;
    std::uint64_t length_ = 0;
    struct timespec times_[2]{};
};

// What the next opening of a file found of an interrupted rewrite.
struct Recovery {
    enum class Outcome {
        Nothing,     // no journal of this file, or only one of no use (removed where it is safe to)
        RolledBack,  // the old bytes are back and the journal is gone
        Busy,        // another program is rewriting the file right now
        Failed,      // the old bytes could not be put back: the journal stays
    };
    Outcome outcome = Outcome::Nothing;
    int error = 0;        // Failed: the errno value
    std::string journal;  // RolledBack, Failed: the journal's name
};

// Looks for a journal of the regular file at path (links followed), beside
// it and in the state folder, and rolls the file back from a complete one.
// A journal cut short, or one marked done, is removed (its write never
// touched the file, or finished it); a locked one is left to its writer;
// one of another file, or of a user who neither is this one nor owns the
// file, is left alone. Leftover work files in the file's folder go too
// (removeLeftovers, file_writer_work.h).
Recovery recoverInterruptedWrite(const std::string& path);

}  // namespace hemlet::files
