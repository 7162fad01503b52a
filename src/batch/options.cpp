/*
 * Turns the words of a command line into a job, a text to print, or a refusal. parseCommandLine
 * chooses an option table by the first word, and a reader walks the remaining words through
 * getopt_long, handing back options, file names and mistakes as items in the order typed. Values
 * are gathered first and checked against each other after the last word, because options may come
 * in any order. Strings are converted last, once the encoding is known. getopt_long keeps its
 * position in process-wide variables, so one scan has to finish before another begins.
 */
#include "batch/options.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "settings/core/number_rule.h"
#include "text/cp932.h"
#include "text/utf8.h"

namespace hemlet::batch {

namespace {

const char* const kHelp =
    "使い方:\n"
    "  hemlet-batch add [--head 文字列] [--end 文字列] [--skip-empty]\n"
    "                   [--skip-present] [範囲] [共通のオプション] [ファイル...]\n"
    "  hemlet-batch delete [--head 方法] [--end 方法] [--empty-lines]\n"
    "                      [範囲] [共通のオプション] [ファイル...]\n"
    "  共通のオプション: [--diff [--diff-format 形式]] [--backup[=接尾辞]]\n"
    "                    [--files-from 一覧 [-0]] [--recursive [--include パターン]]\n"
    "                    [--encoding 文字コード] [-o 出力先] [-j N] [--quiet]\n"
    "  長いオプションは、ほかと区別できる限り短くできます（--hea は --head）。\n"
    "  短いオプションはまとめられます（-q0、-j4）。-- の後はすべてファイルです。\n"
    "\n"
    "テキストファイルの各行について、行頭・行末へ文字列を追加し、または\n"
    "行頭・行末から削除します。ファイルはその文字コード（シフトJIS（コード\n"
    "ページ932）か UTF-8）のまま処理し、文字列と長さもその文字コードのバイトで\n"
    "数えます（かなや漢字は、シフトJISで2バイト、UTF-8 で3バイト）。\n"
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
    "  省略すると、ファイルごとに見分けます。UTF-8 のテキストに見えるファイル\n"
    "  （全体が UTF-8 として正しく、かなや漢字など3バイトの文字を含むもの）は\n"
    "  UTF-8 として（文字列はそのまま使う）、それ以外はシフトJISとして（文字列を\n"
    "  シフトJISに変換して）処理します。UTF-8 の BOM はそのまま残し、1 行目には\n"
    "  含めません。\n"
    "  --encoding cp932   どのファイルもシフトJIS（コードページ932）として処理する\n"
    "  --encoding utf-8   どのファイルも UTF-8 として処理する\n"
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
    "                     なども標準出力）。ファイルを一つも指定せず、標準入力が\n"
    "                     端末でない（パイプやリダイレクトの）ときも同じ\n"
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
    "                     標準出力へ書く（前後 3 行を添える）\n"
    "  --diff-format 形式\n"
    "                     --diff の書き方（省略すると、標準出力が端末なら readable、\n"
    "                     そうでなければ bytes）:\n"
    "    readable         読むための表示。文字は UTF-8 で表示し、文字にならない\n"
    "                     バイトと制御文字は \\xNN と表示する\n"
    "    bytes            ファイルのバイトのまま（改行も）。patch で当てると、\n"
    "                     書き換えたのと同じ内容になる（フォルダーの中のファイル\n"
    "                     には patch -p1）\n"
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
    "  hemlet-batch delete --end string:\"<br>\" < in.txt > out.txt\n"
    "  hemlet-batch add --end \"。\" --diff memo.txt > memo.diff && patch < memo.diff\n"
    "  hemlet-batch add --head \"・\" --encoding utf-8 utf8.txt\n"
    "\n"
    "終了コード:\n"
    "  0 正常終了\n"
    "  1 読み書きできない、またはシフトJISで表せない文字列のためにシフトJISの\n"
    "    ファイルを処理しなかったことがあった\n"
    "  2 コマンドラインの誤り\n"
    "  --diff では diff と同じく、0 変わる所がない、1 変わる所がある、2 誤りが\n"
    "  あった\n";

const char* const kVersion = "hemlet-batch " HEMLET_VERSION "\n";

// Begins with a line break, so it is appended straight to a finished sentence.
const std::string kSeeHelp = "\n詳しくは hemlet-batch --help を見て下さい。";

}  // namespace

std::optional<std::string> textBytes(const std::string& utf8, const std::string& option, TextEncoding encoding,
                                     std::string& message)
{
    // UTF-8 needs no conversion, only a check. On success message is left untouched, so callers
    // read it only when nothing comes back.
    if (encoding == TextEncoding::Utf8) {
        const std::size_t bad = utf8::firstInvalid(utf8);
        if (bad == std::string::npos)
            return utf8;
        // The offset is in bytes but the message counts characters from 1. A three-byte kana
        // followed by a broken byte gives bad = 3, one character before it, and so character 2.
        const std::size_t character = utf8::characterCount(std::string_view(utf8).substr(0, bad));
        message = option + " の文字列の " + std::to_string(character + 1) + " 文字目は UTF-8 として正しくありません。";
        return std::nullopt;
    }
    std::string bytes;
    // fromUtf8 reports the character it could not convert, so an engaged result is the failure and
    // an empty one means bytes is filled. Its character index starts at 0, hence the + 1.
    if (const auto bad = cp932::fromUtf8(utf8, bytes)) {
        message = option + " の文字列の " + std::to_string(bad->character + 1) + " 文字目 (" +
                  cp932::describeCodePoint(bad->codePoint) + ") はシフトJIS（コードページ932）で表せません。";
        return std::nullopt;
    }
    return bytes;
}

namespace {

// Nothing comes back for an unknown method or a string that cannot be converted, with message set
// in both cases. A bad count or an empty string is not refused here: those are left to the
// deletionComplaint step at the end of parseCommandLine.
std::optional<CutRule> cutRuleOf(const std::string& option, const std::string& mode, TextEncoding encoding,
                                 std::string& message)
{
    if (mode == "blanks")
        return CutRule::blanks();
    // rfind with position 0 can match only at the start, which makes it a prefix test. The count
    // is not complained about here; countComplaint reads the same text again when the message is
    // needed.
    if (mode.rfind("bytes:", 0) == 0)
        return CutRule::bytes(wholeNumberOrZero(mode.substr(6)));
    // Only the prefix is cut off, so S may hold colons itself: string:a:b removes "a:b".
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
    // A number that was read may still be no count (zero or negative), and one that was not read
    // carries a refusal saying why. The first case is settled inside the if, the second by the
    // switch.
    const WholeNumberReading reading = explainWholeNumber(text);
    if (const auto n = reading.value) {
        if (*n > 0)
            return std::nullopt;
        if (*n == 0)
            return "0 は指定できません。";
        // Hexadecimal shows no minus sign, so the message gives the value it was read as:
        // 0xFFFFFFFF as a signed 32-bit number is -1.
        if (reading.hexadecimal)
            return "負の数です。16進は 32 ビットの符号付きの数として読むので、" + text + " は " + std::to_string(*n) +
                   " です。";
        return "負の数です。";
    }
    // There is no default label, so a compiler can warn when a new NumberRefusal has no case. The
    // last two values leave the switch for the general sentence below it.
    switch (reading.refusal) {
    case NumberRefusal::Empty: return "数がありません。";
    // A decimal too small to be read at all is still just a negative number to the user, so it
    // gets the same words as one that was read.
    case NumberRefusal::BelowRange: return "負の数です。";
    case NumberRefusal::AboveRange: return "大きすぎます。";
    case NumberRefusal::HexTooLong: return "大きすぎます。16進は 8 桁までです。";
    case NumberRefusal::NotANumber:
    case NumberRefusal::None: break;
    }
    return "数ではありません。";
}

// Follows the sentence from countProblem inside the same parentheses. The upper limit is the
// largest signed 32-bit number, 2^31 - 1.
const char* const kCountRange = "1 以上 2147483647 以下の数を、10進か '$1F'、0x1F のような16進で指定して下さい";

// The message for a bytes:N side whose N is no count, or nothing.
std::optional<std::string> countComplaint(const std::string& option, const std::string& mode)
{
    // Works on the text as typed, so that the message can quote it. Other methods, such as blanks,
    // yield nothing, which lets the caller try one side and then the other.
    if (mode.rfind("bytes:", 0) != 0)
        return std::nullopt;
    const auto problem = countProblem(mode.substr(6));
    if (!problem)
        return std::nullopt;
    return option + " の削除する文字数が正しくありません: " + mode + "\n（" + *problem + kCountRange + "）";
}

// What getopt_long hands back: a short option's letter, a long option's id
// beyond any letter, File for a name among the options.
enum class Opt : int {
    // getopt_long returns 1 for a word that is no option when the short option string begins with
    // "-".
    File = 1,
    // Must differ from -1, which getopt_long returns at the end of the options, and from every
    // letter.
    Problem = -2,  // the reader's own: a mistake, put into words
    // The values up to Quiet are the letters themselves, so a return value of getopt_long can be
    // cast to Opt directly. The long forms use the same values, which brings -o and --output to
    // one case.
    NulSeparated = '0',
    Help = 'h',
    Jobs = 'j',
    Output = 'o',
    Quiet = 'q',
    // Starts above every value a single byte can have, so an id without a short form cannot be
    // taken for a letter.
    Head = 256,
    End,
    SkipEmpty,
    SkipPresent,
    EmptyLines,
    All,
    FromLine,
    ToLine,
    Encoding,
    Diff,
    DiffFormat,
    Backup,
    FilesFrom,
    Recursive,
    Include,
    Version,
};

// A colon after a letter means that it takes a value, here j and o. The "-" has to come before the
// leading ":" for getopt_long to recognise both, and knows() skips exactly these two characters.
constexpr const char* kShortOptions = "-:0hj:o:q";  // "-": names in order, ":": a missing value told apart

enum class Verb { None, Add, Delete };

// The long options of a command; without one, those of both, so that help and
// version are found wherever they stand.
class OptionTable {
public:
    // The verb decides what counts as unknown and also which abbreviations are clear: --sk is
    // ambiguous for add, which has two options beginning so, and unknown for delete, which has
    // none.
    explicit OptionTable(Verb verb)
    {
        // With a null flag pointer getopt_long returns the id instead of storing it somewhere.
        const auto add = [this](const char* name, int hasArg, Opt id) {
            options_.push_back({name, hasArg, nullptr, static_cast<int>(id)});
        };
        add("head", required_argument, Opt::Head);
        add("end", required_argument, Opt::End);
        if (verb != Verb::Delete) {
            add("skip-empty", no_argument, Opt::SkipEmpty);
            add("skip-present", no_argument, Opt::SkipPresent);
        }
        if (verb != Verb::Add)
            add("empty-lines", no_argument, Opt::EmptyLines);
        add("all", no_argument, Opt::All);
        add("from-line", required_argument, Opt::FromLine);
        add("to-line", required_argument, Opt::ToLine);
        add("output", required_argument, Opt::Output);
        add("encoding", required_argument, Opt::Encoding);
        add("jobs", required_argument, Opt::Jobs);
        add("quiet", no_argument, Opt::Quiet);
        add("diff", no_argument, Opt::Diff);
        add("diff-format", required_argument, Opt::DiffFormat);
        add("backup", optional_argument, Opt::Backup);
        add("files-from", required_argument, Opt::FilesFrom);
        add("recursive", no_argument, Opt::Recursive);
        add("include", required_argument, Opt::Include);
        add("help", no_argument, Opt::Help);
        add("version", no_argument, Opt::Version);
        // getopt_long finds the end of the table by this entry of zeros. Loops over options_ meet
        // it too, so they test o.name before using it.
        options_.push_back({nullptr, 0, nullptr, 0});
    }

    // The pointer stays good for the life of the table, since options_ is not changed after the
    // constructor.
    const option* longOptions() const { return options_.data(); }
    bool knows(int id) const
    {
        // Short options without a long form, such as -0, are found only in the letter string. The
        // id > 0 test matters because strchr given 0 finds the end of the string, and ids from 256
        // up must not reach it, as strchr would cut them to a byte.
        return std::any_of(options_.begin(), options_.end(), [id](const option& o) { return o.val == id; }) ||
               (id > 0 && id < 128 && std::strchr(kShortOptions + 2, id));
    }
    // "--head"; "-0" for an option with no long name.
    std::string nameOf(Opt id) const
    {
        // The long name is preferred even when the letter was typed, so -j is named --jobs here.
        // An id without a long name is taken to be a letter.
        for (const option& o : options_)
            if (o.name && o.val == static_cast<int>(id))
                return std::string("--") + o.name;
        return std::string("-") + static_cast<char>(id);
    }
    // The long options that `given` (after its "--", before any "=") abbreviates.
    std::vector<std::string> abbreviated(std::string_view given) const
    {
        // Plain prefix comparison: "he" yields --head and --help, "hea" only --head.
        std::vector<std::string> names;
        for (const option& o : options_)
            if (o.name && std::string_view(o.name).substr(0, given.size()) == given)
                names.push_back(std::string("--") + o.name);
        return names;
    }

private:
    std::vector<option> options_;
};

// The words of a command line one option (or name) at a time, through
// getopt_long: long options abbreviated, short ones bundled (-q0, -j4), "--"
// ends the options. Mistakes come as items too, in the program's words.
class OptionReader {
public:
    struct Item {
        Opt id = Opt::File;
        std::string name;   // the option as messages name it: "--jobs", "-j"
        std::string value;  // its value, or the name of a file
        // Tells --backup from --backup=, which both leave value empty.
        bool hasValue = false;
        std::string problem;
    };

    // The words are copied because getopt_long wants pointers to writable characters that last for
    // the whole scan. argv_ points into words_ and program_, so neither may change after this. The
    // table is only referred to and must outlive the reader.
    OptionReader(const std::vector<std::string>& words, const OptionTable& table) : words_(words), table_(table)
    {
        // getopt_long starts at index 1 and takes index 0 for the program's name.
        argv_.push_back(program_.data());
        for (std::string& w : words_)
            argv_.push_back(w.data());
        argv_.push_back(nullptr);
        // Without this, a second command line read in the same process would go on from the index
        // where the last scan stopped.
        optind = 0;  // a fresh scan, as glibc starts one
        opterr = 0;  // the messages are the program's own
    }
    // The pointers in a copied argv_ would still lead into the strings of the source object.
    OptionReader(const OptionReader&) = delete;
    OptionReader& operator=(const OptionReader&) = delete;

    // Returns false only when no word is left. A mistake is an item like the others and does not
    // end the scan, so a --help further along is still found.
    bool next(Item& item)
    {
        item = Item{};
        // Leaves out the null pointer that closes argv_.
        const int argc = static_cast<int>(argv_.size()) - 1;
        if (rest_ >= 0) {  // after "--", or after the last option: names only
            if (rest_ >= argc)
                return false;
            item.value = argv_[rest_++];
            return true;
        }
        // Has to be noted before the call, which may move optind past the word that a message must
        // quote. On the first call optind is still 0, while reading starts at 1.
        const int at = std::max(optind, 1);  // the word being read: there is no permuting
        int longIndex = -1;
        const int c = getopt_long(argc, argv_.data(), kShortOptions, table_.longOptions(), &longIndex);
        // The options have ended and optind stands at the first word after them. For "a.txt -- -q"
        // that is "-q", which is then handed out as a file name. Since rest_ is now set, the
        // repeated call goes no deeper than one level.
        if (c == -1) {
            rest_ = optind;
            return next(item);
        }
        // ':' is a missing value, which getopt_long tells apart because of the ":" in
        // kShortOptions. '?' covers the other mistakes, which problem() sorts out.
        if (c == '?' || c == ':') {
            item.id = Opt::Problem;
            item.problem = problem(c, at < argc ? argv_[at] : "");
            return true;
        }
        item.id = static_cast<Opt>(c);
        // longIndex is set only for a long option, so an abbreviation is named in full: --qui
        // becomes --quiet. For a short option it stays -1 and the letter is used.
        item.name = longIndex >= 0 ? std::string("--") + table_.longOptions()[longIndex].name
                                   : std::string("-") + static_cast<char>(c);
        // optarg is null when no value came with the option, while --backup= gives an empty string
        // that is not null.
        item.hasValue = optarg != nullptr;
        if (optarg)
            item.value = optarg;
        return true;
    }

private:
    // The mistake getopt_long found ('?' or ':') in word, in the program's words.
    std::string problem(int c, const std::string& word) const
    {
        // The tests below rely on what glibc leaves in optopt: the option's id when a value is
        // missing or unwanted, the letter for an unknown short option, and 0 for a long option
        // that is unknown or ambiguous.
        const bool longForm = word.rfind("--", 0) == 0;
        // An option is named in full, or by its letter where it stood in a bundle.
        const auto named = [&] {
            return longForm ? table_.nameOf(static_cast<Opt>(optopt)) : "-" + std::string(1, static_cast<char>(optopt));
        };
        if (c == ':')
            return "オプション " + named() + " には値が必要です。";
        if (optopt != 0 && table_.knows(optopt))  // a long switch given "=value"
            return "オプション " + named() + " は値をとりません。";
        // What remains with a nonzero optopt is an unknown letter, named alone even in a bundle:
        // -qx is reported as -x.
        if (optopt != 0)
            return "不明なオプションです: " + named();
        // Takes the part between "--" and "=": for --he=1 the "=" is at 4, which leaves two
        // characters, "he". Without "=", npos - 2 is still far beyond the word and substr stops at
        // its end.
        const std::string given = word.substr(2, word.find('=') - 2);
        const std::vector<std::string> candidates = table_.abbreviated(given);
        // A single match would have been accepted by getopt_long as an abbreviation, so fewer than
        // two candidates means that no option fits.
        if (candidates.size() < 2)
            return "不明なオプションです: " + word;
        std::string listed;
        for (const std::string& candidate : candidates)
            listed += (listed.empty() ? "" : "、") + candidate;
        return "オプション --" + given + " はどれの略か決まりません: " + listed;
    }

    std::string program_ = "hemlet-batch";
    std::vector<std::string> words_;
    const OptionTable& table_;
    std::vector<char*> argv_;
    // Index of the next plain name once the options have ended; negative while getopt_long is
    // still reading.
    int rest_ = -1;
};

}  // namespace

Command parseCommandLine(const std::vector<std::string>& args, const Streams& streams)
{
    if (args.empty())
        return Refusal{"処理の種類（add または delete）を指定して下さい。" + kSeeHelp};
    // Refers into args, so it is valid only after the check for an empty list.
    const std::string& verb = args[0];
    const bool adding = verb == "add";
    const bool verbKnown = adding || verb == "delete";

    Job job;
    std::optional<std::string> head, end;  // raw texts, UTF-8 from the command line
    bool skipEmpty = false, skipPresent = false, emptyLines = false;
    std::optional<long> fromLine, toLine;
    std::vector<std::string> rangeOptions;  // named in full, for the message when they clash
    std::optional<std::string> diffFormat;
    // Help and version win over any mistake on the line; else the first mistake is told.
    std::optional<ShowText> shown;
    std::optional<Refusal> refusal;
    // Keeps the first message and drops later ones, so the loop can go on reading after a mistake.
    const auto refuse = [&refusal](std::string message) {
        if (!refusal)
            refusal = Refusal{std::move(message)};
    };

    // A line without a command is read only for --help and --version.
    const OptionTable table(verbKnown ? (adding ? Verb::Add : Verb::Delete) : Verb::None);
    // The first word is dropped only when it is a command. Otherwise it is read like the rest,
    // which is how a lone --help, standing in its place, is recognised.
    const std::vector<std::string> words(args.begin() + (verbKnown ? 1 : 0), args.end());
    OptionReader reader(words, table);
    for (OptionReader::Item item; reader.next(item);) {
        // Once a text is chosen, further words change nothing: with --version --help the version
        // is printed.
        if (shown)
            continue;
        const std::string& value = item.value;
        switch (item.id) {
        case Opt::File: job.files.push_back(value); break;
        case Opt::Problem: refuse(item.problem + kSeeHelp); break;
        case Opt::Help: shown = ShowText{kHelp}; break;
        case Opt::Version: shown = ShowText{kVersion}; break;
        // A repeated option replaces its earlier value, as also with --end, -o and -j. Files,
        // lists and include patterns add up instead.
        case Opt::Head: head = value; break;
        case Opt::End: end = value; break;
        case Opt::SkipEmpty: skipEmpty = true; break;
        case Opt::SkipPresent: skipPresent = true; break;
        case Opt::EmptyLines: emptyLines = true; break;
        case Opt::All:
        case Opt::FromLine:
        case Opt::ToLine: {
            const std::string option = table.nameOf(item.id);
            // Recorded by full name whether typed in full or shortened, so the check for clashes
            // after the loop can compare names.
            rangeOptions.push_back(option);
            if (item.id == Opt::All) {
                job.rangeKind = RangeKind::All;
                break;
            }
            // Line numbers pass the same test as byte counts, so hexadecimal is accepted, and 0
            // and negative numbers are refused before anything is stored.
            if (const auto problem = countProblem(value)) {
                refuse(option + " の行番号が正しくありません: " + value + "\n（" + *problem +
                       "1 以上の数を指定して下さい）");
                break;
            }
            (item.id == Opt::FromLine ? fromLine : toLine) = readWholeNumber(value).value_or(1);
            break;
        }
        case Opt::Output: job.output = value; break;
        case Opt::Encoding:
            if (value == "cp932")
                job.encoding = TextEncoding::Cp932;
            else if (value == "utf-8")
                job.encoding = TextEncoding::Utf8;
            else
                refuse("--encoding の指定が正しくありません: " + value + "\n（cp932 または utf-8 を指定して下さい）");
            break;
        case Opt::Jobs: {
            const auto n = readWholeNumber(value);
            // 64 is accepted and 65 refused. 0 is refused too, although Job uses it for one input
            // per core: that is reached only by leaving the option out.
            if (!n || *n < 1 || *n > static_cast<std::int32_t>(kMaxJobs))
                refuse(item.name + " の数が正しくありません: " + value + "\n（1 から " + std::to_string(kMaxJobs) +
                       " までの数を指定して下さい）");
            else
                job.jobs = static_cast<unsigned>(*n);
            break;
        }
        case Opt::Quiet: job.quiet = true; break;
        case Opt::Diff: job.diff = true; break;
        case Opt::DiffFormat: diffFormat = value; break;
        // With --backup .bak the second word is a file to process; the suffix has to be given as
        // --backup=.bak.
        case Opt::Backup: {
            // Its value is optional, so it comes only after "=".
            const std::string suffix = item.hasValue ? value : "~";
            // An empty suffix would make the backup's name the file's own, and a slash could lead
            // it into another folder.
            if (suffix.empty() || suffix.find('/') != std::string::npos)
                refuse("--backup の接尾辞が正しくありません: " + suffix + "\n（/ を含まない文字列を指定して下さい）");
            else
                job.backupSuffix = suffix;
            break;
        }
        // A list remembers how many files were named before it. In "a.txt --files-from list b.txt"
        // its position is 1, so its names go between the two; at the end of the line the position
        // equals files.size().
        case Opt::FilesFrom:
        case Opt::Include:
            if (value.empty())
                refuse("オプション " + table.nameOf(item.id) + " の値が空です。" + kSeeHelp);
            else if (item.id == Opt::FilesFrom)
                job.fileLists.push_back({job.files.size(), value});
            else
                job.includes.push_back(value);
            break;
        case Opt::NulSeparated: job.nulSeparated = true; break;
        case Opt::Recursive: job.recursive = true; break;
        }
    }
    // The order of these three returns is the order of precedence: help or version, then an
    // unknown command, then the first mistake among the options.
    if (shown)
        return *shown;
    if (!verbKnown)
        return Refusal{"処理の種類が正しくありません: " + verb + "\n（add または delete を指定して下さい）" + kSeeHelp};
    if (refusal)
        return *refusal;

    // --all alone, or each of --from-line and --to-line at most once.
    for (std::size_t a = 0; a < rangeOptions.size(); ++a) {
        for (std::size_t b = a + 1; b < rangeOptions.size(); ++b) {
            // The only pair that passes is --from-line with --to-line, in either order.
            if (rangeOptions[a] == "--all" || rangeOptions[b] == "--all" || rangeOptions[a] == rangeOptions[b])
                return Refusal{"範囲の指定が重なっています: " + rangeOptions[a] + " と " + rangeOptions[b] +
                               "\n（--all、--from-line、--to-line のどれか一つか、--from-line と --to-line "
                               "を一つずつ指定して下さい）"};
        }
    }
    // Equal numbers are allowed and select a single line. Both together are stored as a range to
    // the end that lastLine cuts short; with only one of them lastLine stays 0.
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
    // As sed and iconv do: without a file, what comes through a pipe or a redirection.
    if (job.files.empty() && job.fileLists.empty() && !job.recursive && !streams.inputIsTerminal)
        job.files.push_back("-");
    // --recursive without a name ends here even when input is a pipe, because the step above adds
    // "-" only without it.
    if (job.files.empty() && job.fileLists.empty())
        return Refusal{"処理するファイルを指定して下さい。" + kSeeHelp};
    // Has to follow the step that may add "-", so that -o works on piped input with no file named.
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
    if (diffFormat && !job.diff)
        return Refusal{"--diff-format は --diff と一緒に指定して下さい。"};
    // An empty optional equals neither word, so a missing --diff-format falls through to the last
    // branch, where the kind of output decides.
    if (diffFormat == "readable")
        job.diffFormat = DiffFormat::Readable;
    else if (diffFormat == "bytes")
        job.diffFormat = DiffFormat::Bytes;
    else if (diffFormat)
        return Refusal{"--diff-format の指定が正しくありません: " + *diffFormat +
                       "\n（readable または bytes を指定して下さい）"};
    else
        job.diffFormat = streams.outputIsTerminal ? DiffFormat::Readable : DiffFormat::Bytes;
    if (job.nulSeparated && job.fileLists.empty())
        return Refusal{"-0 は --files-from と一緒に指定して下さい。"};
    if (!job.includes.empty() && !job.recursive)
        return Refusal{"--include は --recursive と一緒に指定して下さい。"};
    // The default applies only when no pattern was given: --include "*.md" replaces it and does
    // not add to it.
    if (job.recursive && job.includes.empty())
        job.includes.push_back("*.txt");
    {
        // Each comparison adds 0 or 1. A "-" added above for piped input is counted like a typed
        // one.
        int readers = 0;
        for (const auto& list : job.fileLists)
            readers += list.name == "-";
        for (const auto& file : job.files)
            readers += file == "-";
        if (readers > 1)
            return Refusal{"標準入力（-）は一度だけ指定できます（--files-from - とファイルの - は一緒に使えません）。"};
    }

    // Filled by whichever conversion below fails, and read only then.
    std::string message;
    // Without --encoding the strings stay as given, and each input read in
    // code page 932 takes them in it (batch/encoding_check.h).
    const TextEncoding encoding = job.encoding.value_or(TextEncoding::Utf8);
    if (adding) {
        AdditionSettings s;
        s.encoding = encoding;
        s.skipEmpty = skipEmpty;
        s.skipPresent = skipPresent;
        // As on the desktop: a side with an empty string is simply off.
        if (head.value_or("").empty() && end.value_or("").empty())
            return Refusal{"追加する文字列を --head か --end で指定して下さい。" + kSeeHelp};
        // One side may be an empty string here as long as the other is not; the check above
        // refuses only when both are missing or empty.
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
        // The type stored in the variant is what tells an addition from a deletion later; Job has
        // no separate field for the command.
        job.settings = std::move(s);
    } else {
        DeletionSettings s;
        s.encoding = encoding;
        s.emptyLines = emptyLines;
        if (head) {
            // An empty s.head normally means that the head side is off. Here the option was given,
            // so an empty result can only be a failure, and it has to be returned before the
            // settings are used.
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
        // Catches what cutRuleOf let through, a string: with nothing after it or an unusable
        // count, once both sides are known.
        switch (deletionComplaint(s)) {
        // The side named is the one the complaint comes from: the end side first, as on the desktop.
        case DeletionComplaint::MissingString: {
            // When both sides lack their string, --end is named. --head is named only when the end
            // side is not the one at fault.
            const bool endSide = s.end && s.end->mode == CutMode::String && s.end->text.empty();
            const std::string option = endSide ? "--end" : "--head";
            return Refusal{option + " string: の後に削除する文字列を指定して下さい（" + option + " string:S）。"};
        }
        case DeletionComplaint::MissingCount: {
            // The texts as typed are examined again, end side first. With --head bytes:0 --end
            // blanks the end side yields nothing and the message quotes bytes:0.
            if (auto message = end ? countComplaint("--end", *end) : std::nullopt)
                return Refusal{*message};
            if (auto message = head ? countComplaint("--head", *head) : std::nullopt)
                return Refusal{*message};
            // Reached when neither text shows a problem that countProblem can name.
            return Refusal{"削除したい文字数を指定して下さい。"};
        }
        case DeletionComplaint::None: break;
        }
        job.settings = std::move(s);
    }
    return job;
}

}  // namespace hemlet::batch
