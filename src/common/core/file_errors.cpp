/*
 * Turns an errno value into a short Japanese message, with a folder's name put before it when a
 * disk has no room.
 */
#include "common/core/file_errors.h"

#include <cerrno>
#include <cstring>

namespace hemlet::files {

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
    // Not only from the system: FileWriter::open and Journal::create return EBUSY while another
    // write of the same file is under way.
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
    // Journal::create also gives this when the file changed while its old bytes were copied.
    case EAGAIN: return "一時的に使えません";
    case EINVAL: return "この操作はできません";
    // These words follow the process's locale, so they may not be Japanese.
    default: return std::strerror(err);
    }
}

bool isOutOfRoom(int err) { return err == ENOSPC || err == EDQUOT; }

std::string writeFailureReason(int err, std::string_view shownFolder)
{
    // ENOSPC with "/a" gives "/a の空き領域が足りません".
    if (isOutOfRoom(err) && !shownFolder.empty())
        return std::string(shownFolder) + " の" + systemReason(err);
    // Other errors, such as EACCES, leave the folder out even when one is given.
    return systemReason(err);
}

}  // namespace hemlet::files
