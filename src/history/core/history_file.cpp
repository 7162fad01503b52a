#include "history/core/history_file.h"

#include <filesystem>
#include <functional>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/core/file_access.h"
#include "common/core/file_journal.h"
#include "common/core/file_writer.h"
#include "common/core/path_names.h"

namespace hemlet {

namespace {

constexpr std::string_view kFileName = "histories.log";

// Whether this user may write what stands at path (with status st) by its
// mode bits too: root may write anything, yet leaves what is marked read-only alone.
bool writableByMode(const std::string& path, const struct stat& st)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 &&
           (st.st_uid != ::geteuid() || !files::isReadOnly(st.st_mode));
}

// An installed program lives in a folder of the system, which is no place for
// one user's history, even root's (removing the package would leave it
// behind); a portable one keeps its history beside itself. A history file
// left read-only (say, by a run as another user), or a link in its place
// (never written through: it may lead anywhere), is kept as it is too: the
// history goes to the user's data folder instead.
bool mayWriteBeside(const std::string& programFolder, const std::string& file, const std::string& installedData)
{
    if (!installedData.empty() && ::access(installedData.c_str(), F_OK) == 0)
        return false;
    struct stat st {};
    if (::stat(programFolder.c_str(), &st) == 0 && !writableByMode(programFolder, st))
        return false;
    return ::lstat(file.c_str(), &st) != 0 || (!S_ISLNK(st.st_mode) && writableByMode(file, st));
}

// Anything at all, a folder too: a folder in the file's place cannot be read.
bool existsAt(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string messageOf(HistoryFileError::Kind kind, const std::string& path)
{
    const std::string shown = "履歴ファイル " + files::readablePath(path);
    return shown + (kind == HistoryFileError::Kind::Unreadable ? " は開けません" : " を保存できません");
}

}  // namespace

Fingerprint fingerprintOf(std::string_view bytes) { return {bytes.size(), std::hash<std::string_view>{}(bytes)}; }

HistoryFileError::HistoryFileError(Kind kind, const std::string& path)
    : std::runtime_error(messageOf(kind, path)), kind_(kind), path_(path)
{
}

HistoryFile::HistoryFile(const std::string& programFolder, const std::string& userDataFolder,
                         const std::string& installedDataFolder)
    : besideProgram_(programFolder + std::string(kFileName))
{
    const std::string folder = programFolder.size() > 1 && programFolder.back() == '/'
                                   ? programFolder.substr(0, programFolder.size() - 1)
                                   : programFolder;
    path_ = mayWriteBeside(folder, besideProgram_, installedDataFolder)
                ? besideProgram_
                : userDataFolder + "/hemlet/" + std::string(kFileName);
}

std::optional<HistoryList> HistoryFile::read()
{
    readFingerprint_.reset();
    std::string from = path_;
    // Moved into a system folder: the history kept beside it so far is taken over.
    if (!existsAt(from) && existsAt(besideProgram_))
        from = besideProgram_;
    if (!existsAt(from))
        return std::nullopt;
    // An exit cut short while the file was rewritten in place: the old list comes back first.
    files::recoverInterruptedWrite(from);
    const std::optional<std::string> bytes = files::readWhole(from);
    if (!bytes)
        throw HistoryFileError(HistoryFileError::Kind::Unreadable, from);
    if (from == path_)
        readFingerprint_ = fingerprintOf(*bytes);
    return parseHistory(*bytes);
}

void HistoryFile::save(const HistoryList& mine, const HistoryList& deleted) const
{
    // The user's data folder may not exist yet; the program's folder always does.
    if (path_ != besideProgram_) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
    }
    // Another Hemlet started from the same folder may have saved since this one
    // read the file: its new entries are kept after this program's list, while
    // the entries this program deleted stay deleted (see mergeHistory). The
    // list as read counts only through the entries this program deleted, since
    // the rest of it is still in this program's list; so only those are kept.
    // The merge of millions of entries takes seconds: where the file is gone
    // or is still as read, it would give this program's list as it is.
    HistoryList onDisk;
    if (const std::optional<std::string> now = files::readWhole(path_);
        now && (!readFingerprint_ || fingerprintOf(*now) != *readFingerprint_))
        onDisk = parseHistory(*now);
    const std::string bytes = formatHistory(onDisk.empty() ? mine : mergeHistory(deleted, mine, onDisk));
    // The documents' own writer: an interrupted exit leaves the old file whole.
    if (!files::writeWhole(path_, bytes))
        throw HistoryFileError(HistoryFileError::Kind::Unwritable, path_);
}

}  // namespace hemlet
