#include "batch/options.h"

#include "settings/core/number_rule.h"
#include "text/cp932.h"
#include "text/utf8.h"

namespace hemlet::batch {

namespace {

const char* const kHelp =
    "使い方:\n"
    "  hemlet-batch add [--head 文字列] [--end 文字列] [--skip-empty] [--skip-present] [範囲] ファイル...\n"
    "  hemlet-batch delete [--head 方法] [--end 方法] [--empty-lines] [範囲] ファイル...\n"
    "\n"
    "テキストファイルの各行について、行頭・行末へ文字列を追加し、または行頭・行末から削除します。\n"
    "文字列と長さはシフトJIS（コードページ932）のバイトで数えます（全角文字は2バイト）。\n"
    "--encoding utf-8 のときは UTF-8 のバイトで数えます（かなや漢字は3バイト）。\n"
    "\n"
    "add（追加）:\n"
    "  --head 文字列      行頭へ追加する文字列\n"
    "  --end 文字列       行末へ追加する文字列\n"
    "  --skip-empty       空行には追加しない\n"
    "  --skip-present     指定文字列が既にその端にある行では、その側を追加しない\n"
    "\n"
    "delete（削除）:\n"
    "  --head 方法        行頭から削除する\n"
    "  --end 方法         行末から削除する\n"
    "  --empty-lines      そのあと範囲内の空行を削除する\n"
    "  方法は次のいずれか:\n"
    "    blanks           空白文字（0x00〜0x20 のバイト。全角空白は含まない）をすべて\n"
    "    bytes:N          N バイト（1 以上。$1F、0x1F のような16進も可）\n"
    "    string:S         その端が文字列 S なら、S を一つ\n"
    "\n"
    "文字コード:\n"
    "  --encoding cp932   ファイルをシフトJIS（コードページ932）として処理する\n"
    "  --encoding utf-8   ファイルを UTF-8 として処理する（文字列は変換せず UTF-8 のまま使う）\n"
    "  省略すると、シフトJISとして処理します。ただし UTF-8 のテキストに見えるファイル（全体が\n"
    "  UTF-8 として正しく、かなや漢字など3バイトの文字を含むもの）は、シフトJISの文字列を\n"
    "  書き加えて壊さないよう、処理せずに知らせます。\n"
    "\n"
    "範囲（一つだけ。省略すると全体）:\n"
    "  --all              全体\n"
    "  --from-line N      N 行目から最後まで\n"
    "  --to-line N        最初から N 行目まで\n"
    "\n"
    "ファイル:\n"
    "  各ファイルをその場で書き換えます（同じフォルダーに新しいファイルを書いてから置き換え、\n"
    "  属性はそのまま）。読み取り専用のファイルは変更しません。\n"
    "  -o 出力先          結果を別のファイルへ書く（入力ファイルが一つのときだけ）\n"
    "  -                  標準入力を読み、標準出力へ書く\n"
    "  行は CR LF または LF で終わり、各行の改行はそのまま残ります。\n"
    "\n"
    "その他:\n"
    "  --quiet            進行状況を表示しない\n"
    "  --help             この説明を表示する\n"
    "  --version          版を表示する\n"
    "\n"
    "例:\n"
    "  hemlet-batch add --head \"> \" --end \"<br>\" memo.txt\n"
    "  hemlet-batch add --end \"。\" --skip-empty --skip-present 第1章.txt 第2章.txt\n"
    "  hemlet-batch delete --head blanks --end blanks --empty-lines *.txt\n"
    "  hemlet-batch delete --head bytes:3 --to-line 100 data.txt -o data-new.txt\n"
    "  hemlet-batch delete --end string:\"<br>\" - < in.txt > out.txt\n"
    "  hemlet-batch add --head \"・\" --encoding utf-8 utf8.txt\n"
    "\n"
    "終了コード: 0 正常終了、1 読み書きできない、または UTF-8 に見えて処理しなかったファイルがあった、\n"
    "2 コマンドラインの誤り\n";

const char* const kVersion = "hemlet-batch 1.00\n";

const std::string kSeeHelp = "\n詳しくは hemlet-batch --help を見て下さい。";

// The command-line string in the text's encoding, or the message that refuses it.
// For a UTF-8 text it is used as given, once it is UTF-8 at all.
std::optional<std::string> textBytes(const std::string& utf8, const std::string& option, TextEncoding encoding,
                                     std::string& message)
{
    if (encoding == TextEncoding::Utf8) {
        const std::size_t bad = utf8::firstInvalid(utf8);
        if (bad == std::string::npos) return utf8;
        std::size_t character = 0;  // characters before it, each started by a byte that is no continuation
        for (std::size_t i = 0; i < bad; ++i) character += !utf8::isContinuation(static_cast<unsigned char>(utf8[i]));
        message = option + " の文字列の " + std::to_string(character + 1) + " 文字目は UTF-8 として正しくありません。";
        return std::nullopt;
    }
    std::string bytes;
    if (const auto bad = cp932::fromUtf8(utf8, bytes)) {
        message = option + " の文字列の " + std::to_string(bad->character + 1) + " 文字目 (" +
                  cp932::describeCodePoint(bad->codePoint) + ") はシフトJIS（コードページ932）で表せません。";
        return std::nullopt;
    }
    return bytes;
}

std::optional<CutRule> cutRuleOf(const std::string& option, const std::string& mode, TextEncoding encoding,
                                 std::string& message)
{
    if (mode == "blanks") return CutRule::blanks();
    if (mode.rfind("bytes:", 0) == 0) return CutRule::bytes(countOf(mode.substr(6)));
    if (mode.rfind("string:", 0) == 0) {
        const auto bytes = textBytes(mode.substr(7), option, encoding, message);
        if (!bytes) return std::nullopt;
        return CutRule::string(*bytes);
    }
    message = option + " の指定が正しくありません: " + mode + "\n（blanks、bytes:N、string:S のどれかを指定して下さい）";
    return std::nullopt;
}

}  // namespace

Command parseCommandLine(const std::vector<std::string>& args)
{
    if (args.empty()) return Refusal{"処理の種類（add または delete）を指定して下さい。" + kSeeHelp};
    for (const auto& a : args) {
        if (a == "--") break;
        if (a == "--help" || a == "-h") return ShowText{kHelp};
        if (a == "--version") return ShowText{kVersion};
    }
    const std::string& verb = args[0];
    const bool adding = verb == "add";
    if (!adding && verb != "delete")
        return Refusal{"処理の種類が正しくありません: " + verb + "\n（add または delete を指定して下さい）" + kSeeHelp};

    Job job;
    std::optional<std::string> head, end;   // raw texts, UTF-8 from the command line
    bool skipEmpty = false, skipPresent = false, emptyLines = false;
    int rangeOptions = 0;
    bool onlyFiles = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
            job.files.push_back(arg);
            continue;
        }
        if (arg == "--") { onlyFiles = true; continue; }
        std::optional<std::string> inlineValue;
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        const bool takesValue = arg == "--head" || arg == "--end" || arg == "--from-line" || arg == "--to-line" ||
                                arg == "-o" || arg == "--output" || arg == "--encoding";
        std::string value;
        if (takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                return Refusal{"オプション " + arg + " には値が必要です。" + kSeeHelp};
            }
        } else if (inlineValue) {
            return Refusal{"オプション " + arg + " は値をとりません。" + kSeeHelp};
        }

        if (arg == "--head") head = value;
        else if (arg == "--end") end = value;
        else if (adding && arg == "--skip-empty") skipEmpty = true;
        else if (adding && arg == "--skip-present") skipPresent = true;
        else if (!adding && arg == "--empty-lines") emptyLines = true;
        else if (arg == "--all" || arg == "--from-line" || arg == "--to-line") {
            ++rangeOptions;
            if (arg == "--all") {
                job.rangeKind = RangeKind::All;
            } else {
                const auto n = parseCount(value);
                if (!n || *n < 1) return Refusal{arg + " の行番号が正しくありません: " + value + "\n（1 以上の数を指定して下さい）"};
                job.rangeKind = arg == "--from-line" ? RangeKind::ToEnd : RangeKind::ToTop;
                job.caretLine = *n;
            }
        }
        else if (arg == "-o" || arg == "--output") job.output = value;
        else if (arg == "--encoding") {
            if (value == "cp932") job.encoding = TextEncoding::Cp932;
            else if (value == "utf-8") job.encoding = TextEncoding::Utf8;
            else return Refusal{"--encoding の指定が正しくありません: " + value + "\n（cp932 または utf-8 を指定して下さい）"};
        }
        else if (arg == "--quiet" || arg == "-q") job.quiet = true;
        else return Refusal{"不明なオプションです: " + args[i] + kSeeHelp};
    }
    if (rangeOptions > 1) return Refusal{"範囲（--all、--from-line、--to-line）は一つだけ指定して下さい。"};
    if (job.files.empty()) return Refusal{"処理するファイルを指定して下さい。" + kSeeHelp};
    if (job.output && job.files.size() != 1) return Refusal{"-o は入力ファイルが一つのときだけ使えます。"};

    std::string message;
    const TextEncoding encoding = job.encoding.value_or(TextEncoding::Cp932);
    if (adding) {
        AdditionSettings s;
        s.encoding = encoding;
        s.skipEmpty = skipEmpty;
        s.skipPresent = skipPresent;
        // As on the desktop: a side with an empty string is simply off.
        if (head.value_or("").empty() && end.value_or("").empty()) return Refusal{"追加したい文字列を入力して下さい。"};
        if (head) {
            const auto bytes = textBytes(*head, "--head", encoding, message);
            if (!bytes) return Refusal{message};
            s.head = *bytes;
        }
        if (end) {
            const auto bytes = textBytes(*end, "--end", encoding, message);
            if (!bytes) return Refusal{message};
            s.end = *bytes;
        }
        job.settings = std::move(s);
    } else {
        DeletionSettings s;
        s.encoding = encoding;
        s.emptyLines = emptyLines;
        if (head) {
            const auto rule = cutRuleOf("--head", *head, encoding, message);
            if (!rule) return Refusal{message};
            s.head = true;
            s.headRule = *rule;
        }
        if (end) {
            const auto rule = cutRuleOf("--end", *end, encoding, message);
            if (!rule) return Refusal{message};
            s.end = true;
            s.endRule = *rule;
        }
        if (!s.head && !s.end && !s.emptyLines)
            return Refusal{"削除する内容（--head、--end、--empty-lines）を指定して下さい。" + kSeeHelp};
        switch (deletionComplaint(s)) {
        case DeletionComplaint::MissingString: return Refusal{"削除したい文字列を入力して下さい。"};
        case DeletionComplaint::MissingCount: return Refusal{"削除したい文字数を指定して下さい。"};
        case DeletionComplaint::None: break;
        }
        job.settings = std::move(s);
    }
    return job;
}

}  // namespace hemlet::batch
