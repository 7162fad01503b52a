// The one way both programs replace a file's content: streamed, and never
// leaving half a file where the old one was.
//
// Normally a new file is written beside the target (a short hidden name, so
// that the longest file names still leave room for it), given the old file's
// owner and permissions, flushed to the disk and renamed over the target; the
// folder is flushed too. A symbolic link is followed to the file it names, so
// the link stays a link.
//
// The old file is rewritten in place where a replacement cannot stand in for
// it: the folder refuses new files, the owner cannot be kept, or the file has
// other hard links. Then a copy of the old bytes is made first (beside the
// file, or in the temporary folder when the file's folder takes no new file),
// the room the new bytes need is reserved before they overwrite the old ones,
// and the copy goes only once the new bytes are on the disk. Any failure puts
// the old bytes back from the copy, so an interruption leaves the old file or
// its copy, never only a fragment.
//
// A file this user may not write is refused (EACCES), whoever owns the folder.
// Devices and pipes are simply written to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace hemlet::files {

enum class WriteMethod { Replaced, InPlace };

// The points of a write where the test seam below may fail it or stop the process.
enum class WriteStep {
    Created,      // the new file or the copy of the old bytes has just been made
    CopyWritten,  // in place: the copy holds the old bytes, on the disk
    Reserved,     // room is about to be reserved for the new bytes
    Piece,        // a piece is about to be written
    Truncated,    // the file is about to be cut to its new length
    Synced,       // the new bytes are about to be flushed to the disk
    Renamed,      // the new file is about to take the old one's name
    CopyRemoved,  // in place: the copy is about to go
    Restored,     // in place, after a failure: the old bytes are about to go back
};

class FileWriter {
public:
    FileWriter() = default;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    // A write not committed is abandoned.
    ~FileWriter();

    // Starts replacing the content of the file at path (created when missing).
    // Returns 0 or the errno value; on failure nothing has changed.
    int open(const std::string& path);
    // Makes sure the file can take size bytes in all before any old byte is
    // overwritten; a hint, where the caller knows the size.
    int reserve(std::uint64_t size);
    // Appends bytes. After a failure every further call returns the same error.
    int write(std::string_view bytes);
    // Makes the written bytes the file's content; on failure the old content
    // stays (see keptCopy). Returns 0 or the errno value.
    int commit();
    // Gives up: the old file stays as it was and the work files go.
    void abandon();

    WriteMethod method() const { return method_; }
    // Where the old bytes can be read while the write goes on: the file
    // itself, or when it is rewritten in place, the copy.
    const std::string& oldBytesPath() const { return inPlaceCopy_ ? work_ : target_; }
    // The copy of the old bytes, when putting them back failed: the user's
    // old text is there. Empty otherwise.
    const std::string& keptCopy() const { return keptCopy_; }

private:
    int openInPlace(bool regular);
    int makeCopy();
    int ensureRoom(std::uint64_t size);
    int fail(int error);
    void restore();
    void release();

    std::string target_;  // the name the bytes go to, links resolved
    std::string work_;    // the new file, or in place the copy of the old bytes
    std::string keptCopy_;
    WriteMethod method_ = WriteMethod::Replaced;
    bool inPlaceCopy_ = false;  // in place with a copy of the old bytes
    bool touched_ = false;      // in place: the target no longer holds exactly the old bytes
    int fd_ = -1;               // the file the bytes go to
    int copyFd_ = -1;
    int slot_ = -1;  // the entry of the signal cleanup
    int error_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t size_ = 0;  // the length of what fd_ names now
    bool canReserve_ = true;
    struct stat old_ {};
};

struct WriteResult {
    int error = 0;  // errno value; 0 means written
    WriteMethod method = WriteMethod::Replaced;
    std::string keptCopy;  // see FileWriter::keptCopy
    explicit operator bool() const { return error == 0; }
};

// Makes bytes the whole content of the file at path, through a FileWriter.
WriteResult writeWhole(const std::string& path, std::string_view bytes);

// Makes backupPath a copy of the file at from, with the owner (where the
// system lets it be kept, as cp -p does), permissions and times of old (the
// file's status before a rewrite), flushed to the disk. An existing file at
// backupPath is replaced in one rename, so it stays whole until the copy is;
// a link there is replaced, not followed. Returns 0 or the errno value; on
// failure nothing is left of the attempt.
int keepBackup(const std::string& from, const std::string& backupPath, const struct stat& old);

// On SIGINT, SIGTERM, SIGHUP and SIGPIPE, removes the new files of the writes
// under way and puts old bytes back where a file was being rewritten in place
// (a copy that cannot be put back stays), then lets the signal do what it
// would have done. A signal already ignored stays ignored. For a program that
// writes from one thread.
void cleanUpOnSignals();

// Test seam: called at every step of every write; a nonzero errno value fails
// the step as if the system had returned it. Null by default.
using StepHook = int (*)(WriteStep step);
void setStepHookForTesting(StepHook hook);

}  // namespace hemlet::files
