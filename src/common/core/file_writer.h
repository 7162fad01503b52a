// The one way both programs replace a file's content: streamed, and never
// leaving anything but the old bytes or the new ones, whatever stops it.
//
// Normally the new bytes go into a new file beside the target (without a
// name until it is whole, where the file system allows: file_writer_work.h),
// which takes the old file's owner and permissions, is flushed to the disk
// and renamed over the target; the folder is flushed too. A symbolic link is
// followed to the file it names, so the link stays a link; a link that
// another user may have planted in a sticky folder open to all (/tmp) is
// refused with EACCES (see refusedLink).
//
// The old file is rewritten in place where a replacement cannot stand in for
// it: the folder refuses new files, the owner cannot be kept, or the file has
// other hard links. Then its old bytes go into a rollback journal first, as a
// database keeps a hot journal, and the journal goes only once the new bytes
// are on the disk. A failure puts the old bytes back from the journal; a
// process that dies in between leaves the journal, and whoever opens the file
// next (hemlet-batch, the desktop's open, drop and command line, and this
// writer) rolls it back first (recoverInterruptedWrite, file_journal.h).
//
// The journal of a file is named after its device and inode (in hex), to
// which every name of a file with hard links leads: FOLDER/.DEV-INO.hemlet-journal
// beside it or, where its folder takes no new file, DEV-INO.hemlet-journal in
// the user's state folder, $XDG_STATE_HOME/hemlet or ~/.local/state/hemlet,
// made with mode 0700: never a temporary folder, which the system empties at
// boot. Its format, integers 8 bytes little-endian:
//
//     0  "HMJOURN1"
//     8  state: 'R' from its making on, 'D' once the new bytes are on the disk
//     9  7 zero bytes
//    16  the target's device and inode
//    32  the target's birth time (seconds, nanoseconds; -1 and 0 where the file
//        system keeps none), which tells it from a later file with its inode
//    48  the old length, the count of data bytes
//    56  the old modification time, then the old access time (seconds, nanoseconds)
//    88  checksum: XXH64 (checksum.h) over bytes 16 to 87 and then the data
//    96  32 zero bytes
//   128  data: the old bytes
//
// The header is written after the data and the journal flushed before the
// target's first byte changes, so a journal whose length or checksum is wrong
// was cut short before its write touched anything: it is removed, and so is
// one marked 'D'. While its writer lives it holds the journal locked (flock),
// and the target too, so that no other writer of ours starts on that file;
// a locked journal is left alone.
//
// A file this user may not write is refused (EACCES), whoever owns the folder.
// Devices and pipes are simply written to. Several writes may go on at once in
// several threads; signals are cleaned up after in file_writer_signals.h.
//
// Beside it: the names of its work files (file_writer_names.h), the work files
// themselves (file_writer_work.h), the journal (file_journal.h), the copying
// (file_writer_copy.h), the clean-up after a signal (file_writer_signals.h)
// and the backup of hemlet-batch (file_writer_backup.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "common/core/file_journal.h"
#include "common/core/file_writer_steps.h"
#include "common/core/file_writer_work.h"

namespace hemlet::files {

class WriteGuard;

enum class WriteMethod { Replaced, InPlace };

class FileWriter {
public:
    FileWriter();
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
    // Puts the written bytes on the disk without making them the file's
    // content yet, so that a caller can look once more at what it read just
    // before commit. Returns 0 or the errno value; on failure as commit.
    int flush();
    // Makes the written bytes the file's content (flushed first where flush
    // was not called); on failure the old content stays (see keptCopy).
    // Returns 0 or the errno value.
    int commit();
    // Gives up: the old file stays as it was and the work files go.
    void abandon();

    WriteMethod method() const { return method_; }
    // A new descriptor (closed by the caller) from which the old bytes can be
    // read, from its position on, while the write goes on: the file itself, or
    // when it is rewritten in place, its journal. -1 with errno set on failure.
    int openOldBytes() const;
    // The journal, when putting the old bytes back from it failed: the next
    // opening of the file rolls it back. Empty otherwise.
    const std::string& keptCopy() const { return keptCopy_; }
    // Where a write failed for want of room on another disk than the file's
    // own (its journal's state folder); empty otherwise.
    const std::string& failedFolder() const { return failedFolder_; }

private:
    int ensureRoom(std::uint64_t size);
    int fail(int error);
    void release();
    void undoOnSignal();
    // The replacing write (file_writer_replace.cpp).
    int openReplacement(bool existed);
    int finishReplacement();
    // The rewrite in place with its journal (file_writer_in_place.cpp).
    int openInPlace(bool regular);
    int makeJournal();
    void touch();
    int finishInPlace();
    void restore();

    std::string target_;  // the name the bytes go to, links resolved
    WorkFile work_;       // the new file, replacing
    Journal journal_;     // in place, the old bytes
    std::string keptCopy_;
    std::string failedFolder_;
    WriteMethod method_ = WriteMethod::Replaced;
    bool touched_ = false;  // in place: the target no longer holds exactly the old bytes
    int fd_ = -1;           // the file the bytes go to
    int error_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t size_ = 0;  // the length of what fd_ names now
    bool canReserve_ = true;
    bool flushed_ = false;  // the bytes written so far are on the disk
    // A device or a pipe: written as it is, with nothing to undo. Set at the
    // opening only, so that the clean-up after a signal changes no decision here.
    bool device_ = false;
    struct stat old_ {};
    std::unique_ptr<WriteGuard> guard_;
};

struct WriteResult {
    int error = 0;  // errno value; 0 means written
    WriteMethod method = WriteMethod::Replaced;
    std::string keptCopy;      // see FileWriter::keptCopy
    std::string failedFolder;  // see FileWriter::failedFolder
    explicit operator bool() const { return error == 0; }
};

// Makes bytes the whole content of the file at path, through a FileWriter.
WriteResult writeWhole(const std::string& path, std::string_view bytes);
// The same with bytes made piece by piece, size of them in all: produce hands
// each piece in turn to the function it is given, which returns 0 or an error
// number, and returns 0 or the first error.
using PieceSink = std::function<int(std::string_view piece)>;
WriteResult writeWhole(const std::string& path, std::uint64_t size,
                       const std::function<int(const PieceSink&)>& produce);

}  // namespace hemlet::files
