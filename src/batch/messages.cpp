#include "batch/messages.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/core/file_access.h"
#include "text/escapes.h"

namespace hemlet::batch {

namespace {

// Where printError puts its lines on a thread that works on one of several
// inputs, so that they come out in the order of the inputs.
thread_local std::string* heldMessages = nullptr;

}  // namespace

std::string shownName(const std::string& name) { return escapedForTerminal(name); }

std::string systemReason(int err)
{
    switch (err) {
    case ENOENT: return "ファイルがありません";
    case EACCES:
    case EPERM: return "アクセスが許可されていません";
    case EISDIR: return "フォルダーです";
    case ENOSPC: return "空き領域が足りません";
    case EROFS: return "読み取り専用のファイルシステムです";
    // The other errors a user meets with files, in the same words.
    case ELOOP: return "シンボリックリンクが多すぎるか、循環しています";
    case ENOTDIR: return "途中の名前がフォルダーではありません";
    case ENAMETOOLONG: return "名前が長すぎます";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case EIO: return "入出力エラーです";
    case EFBIG: return "ファイルが大きすぎます";
    case EDQUOT: return "ディスクの使用量の上限を超えます";
    case EBUSY: return "使用中です";
    case ETXTBSY: return "実行中のプログラムのファイルです";
    case EEXIST: return "既にあります";
    case ENOTEMPTY: return "空でないフォルダーがあります";
    case EXDEV: return "別のファイルシステムです";
    case ENXIO:
    case ENODEV: return "装置がありません";
    case ENOMEM: return "メモリーが足りません";
    case EPIPE: return "出力先が閉じられました";
    case ESTALE: return "ネットワーク上のファイルが無効になりました";
    case EAGAIN: return "一時的に使えません";
    case EINVAL: return "この操作はできません";
    default: return std::strerror(err);
    }
}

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

HeldMessages::HeldMessages(std::string& into) { heldMessages = &into; }

HeldMessages::~HeldMessages() { heldMessages = nullptr; }

bool cannotRead(const std::string& name, int err)
{
    printError(shownName(name) + ": 読み込めません（" + systemReason(err) + "）");
    return false;
}

bool cannotWrite(const std::string& name, int err)
{
    printError(shownName(name) + ": 書き込めません（" + systemReason(err) + "）");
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

bool nameKeptCopy(const std::string& name, const std::string& keptCopy)
{
    if (!keptCopy.empty())
        printError(shownName(name) + ": 元の内容は " + shownName(keptCopy) + " に残っています");
    return false;
}

}  // namespace hemlet::batch
