/*
 * Builds the lines for standard error and passes them to printError, which writes them at once or
 * adds them to the text that HeldMessages has set for the current thread. The helpers for refused
 * inputs escape the names they are given and return false, so that a caller can report and give up
 * in one return statement.
 */
#include "batch/messages.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/core/file_access.h"
#include "common/core/file_errors.h"
#include "text/escapes.h"

namespace hemlet::batch {

namespace {

// Where printError puts its lines on a thread that works on one of several
// inputs, so that they come out in the order of the inputs.
thread_local std::string* heldMessages = nullptr;

}  // namespace

std::string shownName(const std::string& name) { return escapedForTerminal(name); }

std::string systemReason(int err) { return files::systemReason(err); }

// The message goes out as it is, so names in it must have been through shownName already. A held
// line gets the wipe sequence too when standard error is a terminal.
void printError(const std::string& message)
{
    // On a terminal the line may hold a progress bar: wipe it first.
    const std::string line =
        (::isatty(STDERR_FILENO) ? "\r\033[K" : "") + std::string("hemlet-batch: ") + message + "\n";
    if (heldMessages)
        heldMessages->append(line);
    else
        files::writeAll(STDERR_FILENO, line);
}

// Only the address is kept, so the text must outlive this object.
HeldMessages::HeldMessages(std::string& into) { heldMessages = &into; }

// Goes back to direct printing, not to a text set earlier, so holders on one thread must not be
// nested.
HeldMessages::~HeldMessages() { heldMessages = nullptr; }

bool cannotRead(const std::string& name, int err)
{
    printError(shownName(name) + ": 読み込めません（" + systemReason(err) + "）");
    return false;
}

bool cannotWrite(const std::string& name, int err, const std::string& farFolder)
{
    const std::string folder = farFolder.empty() ? std::string() : shownName(farFolder);
    printError(shownName(name) + ": 書き込めません（" + files::writeFailureReason(err, folder) + "）");
    return false;
}

bool refuseFolder(const std::string& name)
{
    printError(shownName(name) +
               ": フォルダーなので処理しません（中のファイルを処理するには --recursive を指定して下さい）");
    return false;
}

bool refuseReadOnly(const std::string& name)
{
    printError(shownName(name) + ": 読み取り専用のファイルなので変更しません。");
    return false;
}

// Returns false even with no copy to name, since the write has failed either way.
bool nameKeptCopy(const std::string& name, const std::string& keptCopy)
{
    if (!keptCopy.empty())
        printError(shownName(name) + ": 元の内容は " + shownName(keptCopy) + " に残っていて、次に開くときに戻ります");
    return false;
}

bool refuseLink(const std::string& name, const std::string& link)
{
    printError(shownName(name) + ": " + shownName(link) +
               " は誰でも書き込めるフォルダーにほかのユーザーが置いたシンボリックリンクなので、たどりません");
    return false;
}

bool refuseChangedWhileRead(const std::string& name)
{
    printError(shownName(name) + ": 読み込んでいる間にほかのプログラムが変更したので、書き込みません");
    return false;
}

}  // namespace hemlet::batch
