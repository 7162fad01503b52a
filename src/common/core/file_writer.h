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
//
// Beside it: the names of its work files (file_writer_names.h), the copying a
// signal handler may do too (file_writer_copy.h), the clean-up after a signal
// (file_writer_signals.h) and the backup of hemlet-batch (file_writer_backup.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "common/core/file_writer_steps.h"

namespace hemlet::files {

enum class WriteMethod { Replaced, InPlace };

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
    int ensureRoom(std::uint64_t size);
    int fail(int error);
    void release();
    // The replacing write (file_writer_replace.cpp).
    int openReplacement(bool existed);
    int finishReplacement();
    // The rewrite in place with its copy of the old bytes (file_writer_in_place.cpp).
    int openInPlace(bool regular);
    int makeCopy();
    void touch();
    int finishInPlace();
    void restore();

    std::string target_;  // the name the bytes go to, links resolved
    std::string work_;    // the new file, or in place the copy of the old bytes
    std::string keptCopy_;
    WriteMethod method_ = WriteMethod::Replaced;
    bool inPlaceCopy_ = false;  // in place with a copy of the old bytes
    bool touched_ = false;      // in place: the target no longer holds exactly the old bytes
    int fd_ = -1;               // the file the bytes go to
    int copyFd_ = -1;
    int entry_ = -1;  // the write's entry in the signal clean-up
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

}  // namespace hemlet::files
