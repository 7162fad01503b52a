/*
 * Opens one input and settles how it is read before a run takes its bytes. A file passes the link
 * check, the rollback, the status checks and admit before its descriptor is opened; standard input
 * skips all of these. Both then get a format and the settings for its encoding, and either step
 * can still end in a refusal. changedSince compares an open descriptor with an earlier status.
 */
#include "batch/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "batch/encoding_check.h"
#include "batch/messages.h"
#include "batch/standard_streams.h"
#include "common/core/file_journal.h"
#include "common/core/file_writer_names.h"

namespace hemlet::batch {

namespace {

// A file whose last rewrite was cut short gets its old bytes back before
// anything reads it; false, after saying why, when it cannot be read now.
bool recover(const std::string& name, const std::string& input)
{
    using Outcome = files::Recovery::Outcome;
    const files::Recovery recovery = files::recoverInterruptedWrite(input);
    switch (recovery.outcome) {
    case Outcome::Nothing: return true;
    case Outcome::RolledBack:
        printError(shownName(name) + ": 前回の書き換えが途中で中断されていたので、書き換える前の内容に戻しました");
        return true;
    case Outcome::Busy:
        printError(shownName(name) + ": ほかのプログラムが書き換えている最中なので処理しません");
        return false;
    case Outcome::Failed:
        printError(shownName(name) + ": 途中で中断された書き換えを元に戻せないので処理しません（" +
                   systemReason(recovery.error) + "）。元の内容は " + shownName(recovery.journal) + " に残っています");
        return false;
    }
    return false;
}

// Nanoseconds count too: a rewrite to the same size within one second would otherwise go
// unnoticed.
bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// The all-zero status of standard input is not a regular file's, so it gives false here; so does a
// failing fstat.
bool changedSince(int fd, const struct stat& before)
{
    struct stat now {};
    return S_ISREG(before.st_mode) && ::fstat(fd, &now) == 0 &&
           (now.st_size != before.st_size || !sameTime(now.st_mtim, before.st_mtim));
}

bool InputFile::open(const Job& job, const std::string& input, const Admit& admit)
{
    close();
    name_ = inputLabel(input);
    status_ = {};
    if (isStandardInput(input)) {
        fd_ = STDIN_FILENO;
    } else {
        if (const auto link = files::refusedLink(input))
            return refuseLink(name_, *link);
        if (!recover(name_, input))
            return false;
        // Taken after the rollback, so that admit and later comparisons see the size and times of
        // the restored file.
        if (::stat(input.c_str(), &status_) != 0)
            return cannotRead(name_, errno);
        if (S_ISDIR(status_.st_mode))
            return refuseFolder(name_);
        if (admit && !admit(status_))
            return false;
        fd_ = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            return cannotRead(name_, errno);
        owned_ = true;
    }
    format_ = inputFormat(job, fd_, head_);
    std::string message;
    settings_ = settingsFor(job, format_.encoding, message);
    if (!settings_) {
        printError(shownName(name_) + ": シフトJISのファイルに見えるので処理しません。" + message +
                   "（UTF-8 のファイルなら --encoding utf-8 を指定して下さい）");
        close();
        return false;
    }
    return true;
}

// Standard input is let go without being closed. A second call closes nothing, since owned_ is
// false by then, which lets open and the destructor call this in any state.
void InputFile::close()
{
    if (owned_)
        ::close(fd_);
    fd_ = -1;
    owned_ = false;
    head_.clear();
}

}  // namespace hemlet::batch
