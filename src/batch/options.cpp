#include "batch/options.h"

#include "settings/core/number_rule.h"
#include "text/cp932.h"
#include "text/utf8.h"

namespace hemlet::batch {

namespace {

const char* const kHelp =
    "使い方:\n"
    "  hemlet-batch add [--head 文字列] [--end 文字列] [--skip-empty]\n"
    "                   [--skip-present] [範囲] [共通のオプション] ファイル...\n"
    "  hemlet-batch delete [--head 方法] [--end 方法] [--empty-lines]\n"
    "                      [範囲] [共通のオプション] ファイル...\n"
    "  共通のオプション: [--diff] [--backup[=接尾辞]] [--files-from 一覧 [-0]]\n"
    "                    [--recursive [--include パターン]] [--encoding 文字コード]\n"
    "                    [-o 出力先] [-j N] [--quiet]\n"
    "\n"
    "テキストファイルの各行について、行頭・行末へ文字列を追加し、または\n"
    "行頭・行末から削除します。文字列と長さはシフトJIS（コードページ932）の\n"
    "バイトで数えます（全角文字は2バイト）。--encoding utf-8 のときは UTF-8 の\n"
    "バイトで数えます（かなや漢字は3バイト）。\n"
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
    "    blanks           空白文字（0x00〜0x20 のバイト。全角空白は含まない）を\n"
    "                     すべて\n"
    "    bytes:N          N バイト（1 以上。'$1F'、0x1F のような16進も可。\n"
    "                     シェルに変えられないよう 'bytes:$1F' のように引用符で\n"
    "                     囲む）\n"
    "    string:S         その端が文字列 S なら、S を一つ\n"
    "\n"
    "文字コード:\n"
    "  --encoding cp932   ファイルをシフトJIS（コードページ932）として処理する\n"
    "  --encoding utf-8   ファイルを UTF-8 として処理する（文字列は変換せず\n"
    "                     UTF-8 のまま使う）\n"
    "  省略すると、シフトJISとして処理します。ただし UTF-8 のテキストに見える\n"
    "  ファイル（全体が UTF-8 として正しく、かなや漢字など3バイトの文字を含む\n"
    "  もの）は、シフトJISの文字列を書き加えて壊さないよう、処理せずに知らせます。\n"
    "\n"
    "範囲（省略すると全体）:\n"
    "  --all              全体\n"
    "  --from-line N      N 行目から最後まで\n"
    "  --to-line N        最初から N 行目まで\n"
    "  --from-line N --to-line M\n"
    "                     N 行目から M 行目まで（M が最後の行より後なら最後まで）\n"
    "\n"
    "ファイル:\n"
    "  各ファイルをその場で書き換えます（同じフォルダーに新しいファイルを\n"
    "  書いてから置き換え、属性はそのまま）。読み取り専用のファイルは変更\n"
    "  しません。行は CR LF または LF で終わり、各行の改行はそのまま残ります。\n"
    "  その場で書き換えるのは通常のファイルだけです。\n"
    "  -o 出力先, --output 出力先\n"
    "                     結果を別のファイルへ書く（入力ファイルが一つのときだけ）\n"
    "  -                  標準入力を読み、標準出力へ書く（/dev/stdin、/dev/fd/0\n"
    "                     なども、通常のファイルでなければ同じ。-o の /dev/stdout\n"
    "                     なども標準出力）\n"
    "  --backup[=接尾辞]  書き換えるファイルの元の内容を、名前に接尾辞（省略すると\n"
    "                     ~）を付けたファイルに残す（所有者、属性、日時もそのまま。\n"
    "                     既にあれば置き換える。リンクならリンク先の隣に作る。\n"
    "                     変わる所がないファイルには作らない）\n"
    "\n"
    "複数のファイル（指定した順に処理します）:\n"
    "  --files-from 一覧  一覧ファイルに 1 行に一つずつ書かれたファイルも、その\n"
    "                     位置で処理する（- は標準入力）\n"
    "  -0                 一覧の名前は改行でなく NUL 文字で区切られている\n"
    "  --recursive        フォルダーの中のファイルを、下位のフォルダーも含めて\n"
    "                     名前順に処理する（指定しないと、フォルダーは処理しない。\n"
    "                     中のリンクはたどらない）\n"
    "  --include パターン\n"
    "                     --recursive で処理するファイル名のパターン（既定は\n"
    "                     *.txt。何度でも指定でき、どれかに合えば処理する）\n"
    "\n"
    "確認:\n"
    "  --diff             ファイルを書き換えず、変わる内容を unified diff 形式で\n"
    "                     標準出力へ表示する（読むためのもので、前後 3 行を添える。\n"
    "                     文字は UTF-8 で表示し、文字にならないバイトと制御文字は\n"
    "                     \\xNN と表示する）\n"
    "\n"
    "その他:\n"
    "  -j N, --jobs N     N 個のファイルを同時に処理する（既定はコア数。表示と\n"
    "                     メッセージはファイルの順のまま。--diff と -o では一つずつ）\n"
    "  --quiet, -q        進行状況を表示しない\n"
    "  --help, -h         この説明を表示する\n"
    "  --version          版を表示する\n"
    "\n"
    "例:\n"
    "  hemlet-batch add --head \"> \" --end \"<br>\" memo.txt\n"
    "  hemlet-batch add --end \"。\" --skip-empty --skip-present 第1章.txt 第2章.txt\n"
    "  hemlet-batch delete --head blanks --end blanks --empty-lines *.txt\n"
    "  hemlet-batch delete --head bytes:3 --to-line 100 data.txt -o data-new.txt\n"
    "  hemlet-batch delete --head 'bytes:$1F' --from-line 2 --to-line 10 \\\n"
    "      --backup data.txt\n"
    "  hemlet-batch add --head \"> \" --diff --recursive --include \"*.md\" 原稿\n"
    "  find . -name \"*.txt\" -print0 |\n"
    "      hemlet-batch delete --end blanks --files-from - -0\n"
    "  hemlet-batch delete --end string:\"<br>\" - < in.txt > out.txt\n"
    "  hemlet-batch add --head \"・\" --encoding utf-8 utf8.txt\n"
    "\n"
    "終了コード:\n"
    "  0 正常終了\n"
    "  1 読み書きできない、または UTF-8 に見えて処理しなかったファイルがあった\n"
    "  2 コマンドラインの誤り\n"
    "  --diff では diff と同じく、0 変わる所がない、1 変わる所がある、2 誤りが\n"
    "  あった\n";

const char* const kVersion = "hemlet-batch " HEMLET_VERSION "\n";

const std::string kSeeHelp = "\n詳しくは hemlet-batch --help を見て下さい。";

// The command-line string in the text's encoding, or the message that refuses it.
// For a UTF-8 text it is used as given, once it is UTF-8 at all.
std::optional<std::string> textBytes(const std::string& utf8, const std::string& option, TextEncoding encoding,
                                     std::string& message)
{
    if (encoding == TextEncoding::Utf8) {
        const std::size_t bad = utf8::firstInvalid(utf8);
        if (bad == std::string::npos)
            return utf8;
        const std::size_t character = utf8::characterCount(std::string_view(utf8).substr(0, bad));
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
    if (mode == "blanks")
        return CutRule::blanks();
    if (mode.rfind("bytes:", 0) == 0)
        return CutRule::bytes(wholeNumberOrZero(mode.substr(6)));
    if (mode.rfind("string:", 0) == 0) {
        const auto bytes = textBytes(mode.substr(7), option, encoding, message);
        if (!bytes)
            return std::nullopt;
        return CutRule::string(*bytes);
    }
    message =
        option + " の指定が正しくありません: " + mode + "\n（blanks、bytes:N、string:S のどれかを指定して下さい）";
    return std::nullopt;
}

// What is wrong with a count, as a sentence; nothing when it is a count of 1 or more.
std::optional<std::string> countProblem(const std::string& text)
{
    const WholeNumberReading reading = explainWholeNumber(text);
    if (const auto n = reading.value) {
        if (*n > 0)
            return std::nullopt;
        if (*n == 0)
            return "0 は指定できません。";
        if (reading.hexadecimal)
            return "負の数です。16進は 32 ビットの符号付きの数として読むので、" + text + " は " + std::to_string(*n) +
                   " です。";
        return "負の数です。";
    }
    switch (reading.refusal) {
    case NumberRefusal::Empty: return "数がありません。";
    case NumberRefusal::BelowRange: return "負の数です。";
    case NumberRefusal::AboveRange: return "大きすぎます。";
    case NumberRefusal::HexTooLong: return "大きすぎます。16進は 8 桁までです。";
    case NumberRefusal::NotANumber:
    case NumberRefusal::None: break;
    }
    return "数ではありません。";
}

const char* const kCountRange = "1 以上 2147483647 以下の数を、10進か '$1F'、0x1F のような16進で指定して下さい";

// The message for a bytes:N side whose N is no count, or nothing.
std::optional<std::string> countComplaint(const std::string& option, const std::string& mode)
{
    if (mode.rfind("bytes:", 0) != 0)
        return std::nullopt;
    const auto problem = countProblem(mode.substr(6));
    if (!problem)
        return std::nullopt;
    return option + " の削除する文字数が正しくありません: " + mode + "\n（" + *problem + kCountRange + "）";
}

}  // namespace

Command parseCommandLine(const std::vector<std::string>& args)
{
    if (args.empty())
        return Refusal{"処理の種類（add または delete）を指定して下さい。" + kSeeHelp};
    for (const auto& a : args) {
        if (a == "--")
            break;
        if (a == "--help" || a == "-h")
            return ShowText{kHelp};
        if (a == "--version")
            return ShowText{kVersion};
    }
    const std::string& verb = args[0];
    const bool adding = verb == "add";
    if (!adding && verb != "delete")
        return Refusal{"処理の種類が正しくありません: " + verb + "\n（add または delete を指定して下さい）" + kSeeHelp};

    Job job;
    std::optional<std::string> head, end;  // raw texts, UTF-8 from the command line
    bool skipEmpty = false, skipPresent = false, emptyLines = false;
    std::optional<long> fromLine, toLine;
    std::vector<std::string> rangeOptions;  // as given, for the message when they clash
    bool onlyFiles = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
            job.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        if (arg.size() > 2 && arg.rfind("-j", 0) == 0) {  // -j4, as make takes it
            inlineValue = arg.substr(2);
            arg = "-j";
        }
        // Options for scripting, each in its own block.
        if (arg == "--backup") {
            // Its value is optional, so it comes only after "=".
            const std::string suffix = inlineValue.value_or("~");
            if (suffix.empty() || suffix.find('/') != std::string::npos)
                return Refusal{"--backup の接尾辞が正しくありません: " + suffix +
                               "\n（/ を含まない文字列を指定して下さい）"};
            job.backupSuffix = suffix;
            continue;
        }
        if (arg == "--files-from" || arg == "--include") {
            std::string listOrGlob;
            if (inlineValue)
                listOrGlob = *inlineValue;
            else if (i + 1 < args.size())
                listOrGlob = args[++i];
            else
                return Refusal{"オプション " + arg + " には値が必要です。" + kSeeHelp};
            if (listOrGlob.empty())
                return Refusal{"オプション " + arg + " の値が空です。" + kSeeHelp};
            if (arg == "--files-from")
                job.fileLists.push_back({job.files.size(), listOrGlob});
            else
                job.includes.push_back(listOrGlob);
            continue;
        }
        if (!inlineValue && (arg == "--diff" || arg == "-0" || arg == "--recursive")) {
            if (arg == "--diff")
                job.diff = true;
            else if (arg == "--recursive")
                job.recursive = true;
            else
                job.nulSeparated = true;
            continue;
        }

        const bool takesValue = arg == "--head" || arg == "--end" || arg == "--from-line" || arg == "--to-line" ||
                                arg == "-o" || arg == "--output" || arg == "--encoding" || arg == "-j" ||
                                arg == "--jobs";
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

        if (arg == "--head")
            head = value;
        else if (arg == "--end")
            end = value;
        else if (adding && arg == "--skip-empty")
            skipEmpty = true;
        else if (adding && arg == "--skip-present")
            skipPresent = true;
        else if (!adding && arg == "--empty-lines")
            emptyLines = true;
        else if (arg == "--all" || arg == "--from-line" || arg == "--to-line") {
            rangeOptions.push_back(arg);
            if (arg == "--all") {
                job.rangeKind = RangeKind::All;
            } else {
                if (const auto problem = countProblem(value))
                    return Refusal{arg + " の行番号が正しくありません: " + value + "\n（" + *problem +
                                   "1 以上の数を指定して下さい）"};
                const long n = readWholeNumber(value).value_or(1);
                if (arg == "--from-line")
                    fromLine = n;
                else
                    toLine = n;
            }
        } else if (arg == "-o" || arg == "--output")
            job.output = value;
        else if (arg == "--encoding") {
            if (value == "cp932")
                job.encoding = TextEncoding::Cp932;
            else if (value == "utf-8")
                job.encoding = TextEncoding::Utf8;
            else
                return Refusal{"--encoding の指定が正しくありません: " + value +
                               "\n（cp932 または utf-8 を指定して下さい）"};
        } else if (arg == "-j" || arg == "--jobs") {
            const auto n = readWholeNumber(value);
            if (!n || *n < 1 || *n > static_cast<std::int32_t>(kMaxJobs))
                return Refusal{arg + " の数が正しくありません: " + value + "\n（1 から " + std::to_string(kMaxJobs) +
                               " までの数を指定して下さい）"};
            job.jobs = static_cast<unsigned>(*n);
        } else if (arg == "--quiet" || arg == "-q")
            job.quiet = true;
        else
            return Refusal{"不明なオプションです: " + args[i] + kSeeHelp};
    }
    // --all alone, or each of --from-line and --to-line at most once.
    for (std::size_t a = 0; a < rangeOptions.size(); ++a) {
        for (std::size_t b = a + 1; b < rangeOptions.size(); ++b) {
            if (rangeOptions[a] == "--all" || rangeOptions[b] == "--all" || rangeOptions[a] == rangeOptions[b])
                return Refusal{"範囲の指定が重なっています: " + rangeOptions[a] + " と " + rangeOptions[b] +
                               "\n（--all、--from-line、--to-line のどれか一つか、--from-line と --to-line "
                               "を一つずつ指定して下さい）"};
        }
    }
    if (fromLine && toLine) {
        if (*toLine < *fromLine)
            return Refusal{"範囲が逆です: --from-line " + std::to_string(*fromLine) + " --to-line " +
                           std::to_string(*toLine) + "\n（--to-line には --from-line 以上の行番号を指定して下さい）"};
        job.rangeKind = RangeKind::ToEnd;
        job.caretLine = *fromLine;
        job.lastLine = *toLine;
    } else if (fromLine || toLine) {
        job.rangeKind = fromLine ? RangeKind::ToEnd : RangeKind::ToTop;
        job.caretLine = fromLine ? *fromLine : *toLine;
    }
    if (job.files.empty() && job.fileLists.empty())
        return Refusal{"処理するファイルを指定して下さい。" + kSeeHelp};
    if (job.output && job.files.size() != 1)
        return Refusal{"-o は入力ファイルが一つのときだけ使えます。"};
    // What the scripting options cannot be combined with.
    if (job.output && (!job.fileLists.empty() || job.recursive))
        return Refusal{
            "-o は --files-from、--recursive と一緒には使えません（入力ファイルが一つのときだけ使えます）。"};
    if (job.diff && job.output)
        return Refusal{"--diff はファイルを書かないので、-o と一緒には使えません。"};
    if (job.diff && job.backupSuffix)
        return Refusal{"--diff はファイルを書かないので、--backup と一緒には使えません。"};
    if (job.backupSuffix && job.output)
        return Refusal{"--backup はその場で書き換えるファイルのためのもので、-o と一緒には使えません。"};
    if (job.nulSeparated && job.fileLists.empty())
        return Refusal{"-0 は --files-from と一緒に指定して下さい。"};
    if (!job.includes.empty() && !job.recursive)
        return Refusal{"--include は --recursive と一緒に指定して下さい。"};
    if (job.recursive && job.includes.empty())
        job.includes.push_back("*.txt");
    {
        int readers = 0;
        for (const auto& list : job.fileLists)
            readers += list.name == "-";
        for (const auto& file : job.files)
            readers += file == "-";
        if (readers > 1)
            return Refusal{"標準入力（-）は一度だけ指定できます（--files-from - とファイルの - は一緒に使えません）。"};
    }

    std::string message;
    const TextEncoding encoding = job.encoding.value_or(TextEncoding::Cp932);
    if (adding) {
        AdditionSettings s;
        s.encoding = encoding;
        s.skipEmpty = skipEmpty;
        s.skipPresent = skipPresent;
        // As on the desktop: a side with an empty string is simply off.
        if (head.value_or("").empty() && end.value_or("").empty())
            return Refusal{"追加する文字列を --head か --end で指定して下さい。" + kSeeHelp};
        if (head) {
            const auto bytes = textBytes(*head, "--head", encoding, message);
            if (!bytes)
                return Refusal{message};
            s.head = *bytes;
        }
        if (end) {
            const auto bytes = textBytes(*end, "--end", encoding, message);
            if (!bytes)
                return Refusal{message};
            s.end = *bytes;
        }
        job.settings = std::move(s);
    } else {
        DeletionSettings s;
        s.encoding = encoding;
        s.emptyLines = emptyLines;
        if (head) {
            s.head = cutRuleOf("--head", *head, encoding, message);
            if (!s.head)
                return Refusal{message};
        }
        if (end) {
            s.end = cutRuleOf("--end", *end, encoding, message);
            if (!s.end)
                return Refusal{message};
        }
        if (!s.head && !s.end && !s.emptyLines)
            return Refusal{"削除する内容（--head、--end、--empty-lines）を指定して下さい。" + kSeeHelp};
        switch (deletionComplaint(s)) {
        // The side named is the one the complaint comes from: the end side first, as on the desktop.
        case DeletionComplaint::MissingString: {
            const bool endSide = s.end && s.end->mode == CutMode::String && s.end->text.empty();
            const std::string option = endSide ? "--end" : "--head";
            return Refusal{option + " string: の後に削除する文字列を指定して下さい（" + option + " string:S）。"};
        }
        case DeletionComplaint::MissingCount: {
            if (auto message = end ? countComplaint("--end", *end) : std::nullopt)
                return Refusal{*message};
            if (auto message = head ? countComplaint("--head", *head) : std::nullopt)
                return Refusal{*message};
            return Refusal{"削除したい文字数を指定して下さい。"};
        }
        case DeletionComplaint::None: break;
        }
        job.settings = std::move(s);
    }
    return job;
}

}  // namespace hemlet::batch
