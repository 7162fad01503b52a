#include "batch/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "batch/encoding_check.h"
#include "batch/messages.h"
#include "batch/standard_streams.h"

namespace hemlet::batch {

bool InputFile::open(const Job& job, const std::string& input, const Admit& admit)
{
    close();
    name_ = inputLabel(input);
    status_ = {};
    if (isStandardInput(input)) {
        fd_ = STDIN_FILENO;
    } else {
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

void InputFile::close()
{
    if (owned_)
        ::close(fd_);
    fd_ = -1;
    owned_ = false;
    head_.clear();
}

}  // namespace hemlet::batch
