/*
 * Sorts the arguments by position alone, then decides from the result whether a text replaces the
 * window. What "--help" means is settled only in the second step, which may look at the disk.
 */
#include "app/CommandLine.h"

#include <cstring>
#include <filesystem>

namespace hemlet {

namespace {

const char* const kUsage =
    "使い方: hemlet [--] [ファイル [Qt のオプション...]]\n"
    "\n"
    "Hemlet のウィンドウを開きます。シフトJIS（コードページ932）または UTF-8 の\n"
    "テキストの各行の行頭・行末に文字列を追加し、または行頭・行末から削除する\n"
    "ツールです。\n"
    "\n"
    "  ファイル           読み込んで開くファイル（「-」で始まる名前もファイル名）\n"
    "  --                 次の引数をファイル名とする（hemlet -- --help は --help\n"
    "                     という名前のファイルを開く）\n"
    "  Qt のオプション    ファイルより後ろの引数は Qt に渡す（-style Fusion など）\n"
    "  --help, -h         この説明を表示する（その名前のファイルがなければ）\n"
    "  --version          版を表示する（その名前のファイルがなければ）\n"
    "\n"
    "多くのファイルをコマンドラインで処理するには hemlet-batch を使います。\n"
    "説明書は、ウィンドウで F1 を押すと開きます。\n";

const char* const kVersion = "hemlet " HEMLET_VERSION "\n";

}  // namespace

CommandLine splitCommandLine(int argc, char** argv)
{
    CommandLine line;
    // Only the pointers are kept, so argv must outlive the result.
    if (argc > 0)
        line.qtArguments.push_back(argv[0]);
    int next = 1;
    // Only one "--" is passed over: "hemlet -- --" names a file "--", and "hemlet --" leaves the
    // name empty.
    if (next < argc && std::strcmp(argv[next], "--") == 0) {
        line.onlyName = true;
        ++next;
    }
    if (next < argc)
        line.file = argv[next++];
    // For "hemlet -- a.txt -style Fusion", next is 3 here and Qt gets "hemlet", "-style" and
    // "Fusion".
    for (; next < argc; ++next)
        line.qtArguments.push_back(argv[next]);
    return line;
}

std::optional<std::string> textInsteadOfWindow(const CommandLine& line)
{
    if (line.onlyName)
        return std::nullopt;
    const char* text = line.file == "--help" || line.file == "-h" ? kUsage
                       : line.file == "--version"                 ? kVersion
                                                                  : nullptr;
    std::error_code notThere;
    // An ordinary name stops at the null text, without a disk lookup. The error_code overload does
    // not throw: a failed lookup counts as no file, as does a folder named "--help", and the text
    // is printed.
    if (!text || std::filesystem::is_regular_file(line.file, notThere))
        return std::nullopt;
    return text;
}

}  // namespace hemlet
