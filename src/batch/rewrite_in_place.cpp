#include "batch/rewrite_in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "batch/input_file.h"
#include "batch/messages.h"
#include "batch/pump.h"
#include "common/core/file_access.h"
#include "common/core/file_writer.h"
#include "common/core/file_writer_backup.h"

namespace hemlet::batch {

namespace {

// Only a regular file this user may change and read is rewritten.
bool mayRewrite(const std::string& name, const struct stat& st)
{
    if (!S_ISREG(st.st_mode)) {
        printError(shownName(name) + ": 通常のファイルではないので変更しません。");
        return false;
    }
    // The owner's write bit decides, as the desktop's read-only attribute does,
    // whoever runs the program.
    if (files::isReadOnly(st.st_mode))
        return refuseReadOnly(name);
    if (::faccessat(AT_FDCWD, name.c_str(), R_OK, AT_EACCESS) != 0)
        return cannotRead(name, errno);
    return true;
}

// A backup goes beside the file the bytes live in: through a link (and
// /dev/stdin is one) to its target.
std::string backupName(const std::string& name)
{
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return name;
    char* resolved = ::realpath(name.c_str(), nullptr);
    if (!resolved)
        return name;
    std::string path = resolved;
    std::free(resolved);
    return path;
}

}  // namespace

// The old file stays whole until the new bytes are (see FileWriter); a
// link's target is what gets rewritten.
bool rewriteInPlace(const Job& job, const std::string& name, ProgressBar& bar)
{
    struct stat st {};
    std::optional<RunSettings> settings;
    std::size_t mark = 0;
    {
        // Checked before the writer starts, so a refused file gets no work file.
        InputFile probe;
        if (!probe.open(job, name, [&](const struct stat& status) { return mayRewrite(name, status); }))
            return false;
        st = probe.status();
        settings = probe.settings();
        mark = probe.byteOrderMarkSize();
    }

    files::FileWriter out;
    if (const int err = out.open(name))
        return cannotWrite(name, err, out.failedFolder());
    // In place, the file itself is overwritten as the run goes: its old bytes come from the journal.
    const int in = out.openOldBytes();
    if (in < 0)
        return cannotRead(name, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    struct stat before {};
    ::fstat(in, &before);
    StreamRun run = runOf(job, *settings);
    const auto failure = pump(
        in, [&](std::string_view bytes) { return out.write(bytes); }, run, bar, {}, mark);
    const bool changed = changedSince(in, before);
    if (failure || changed) {
        out.abandon();
        // A cut under the mapping also fails the read: the cut is what the person must hear of.
        if (changed)
            refuseChangedWhileRead(name);
        else
            failure->reading ? cannotRead(name, failure->err) : cannotWrite(name, failure->err);
        return nameKeptCopy(name, out.keptCopy());
    }
    if (!run.changed())
        return true;  // nothing to change: abandoned, the file keeps its bytes and its time
    // The backup is whole on the disk before the old file is replaced; when it
    // cannot be made, the old file stays as it was.
    if (job.backupSuffix) {
        const std::string backup = backupName(name) + *job.backupSuffix;
        const int old = out.openOldBytes();
        const int err = old < 0 ? errno : files::keepBackup(old, backup, st);
        if (old >= 0)
            ::close(old);
        if (err != 0) {
            out.abandon();
            printError(shownName(name) + ": 元の内容を " + shownName(backup) + " に残せないので変更しません（" +
                       systemReason(err) + "）");
            return nameKeptCopy(name, out.keptCopy());
        }
    }
    // Looked at once more with the new bytes on the disk, right before they
    // take the file's place: a change another program made meanwhile stays.
    int err = out.flush();
    if (err == 0 && changedSince(in, before)) {
        out.abandon();
        return refuseChangedWhileRead(name);
    }
    if (err == 0)
        err = out.commit();
    if (err != 0) {
        cannotWrite(name, err, out.failedFolder());
        return nameKeptCopy(name, out.keptCopy());
    }
    return true;
}

}  // namespace hemlet::batch
