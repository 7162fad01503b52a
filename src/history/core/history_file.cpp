#include "history/core/history_file.h"

#include <filesystem>
#include <functional>
#include <system_error>
#include <unistd.h>

#include "common/core/file_access.h"
#include "common/core/file_writer.h"
#include "common/core/path_names.h"

namespace hemlet {

namespace {

constexpr std::string_view kFileName = "histories.log";

// An installed program lives in a folder of the system, which its users cannot
// write; a portable one keeps its history beside itself.
// A history file left read-only (say, by a run as another user) is kept as
// it is too: the history goes to the user's data folder instead.
bool existsReadOnly(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0;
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

HistoryFile::HistoryFile(const std::string& programFolder, const std::string& userDataFolder)
    : besideProgram_(programFolder + std::string(kFileName))
{
    path_ = existsReadOnly(programFolder) || existsReadOnly(besideProgram_)
                ? userDataFolder + "/hemlet/" + std::string(kFileName)
                : besideProgram_;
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
