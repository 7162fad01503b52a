// The built hemlet-batch against the core engines on the same settings.
#include <gtest/gtest.h>

#include "support/CleanedSignals.h"
#include "support/FileBytes.h"
#include "support/InterruptedWrite.h"
#include "support/LineCount.h"
#include "support/StateFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <variant>

#include "processing/core/runs.h"

using namespace hemlet;
namespace fs = std::filesystem;

namespace {

using hemlet::test::readFile;
using hemlet::test::writeFile;

// What one finished run left behind. status is the exit code, or -1 when the program ended by a
// signal or a helper could not set the run up; out and err are whole outputs as raw bytes, so CR
// LF and code page 932 can be compared exactly.
struct Ran {
    int status;
    std::string out;
    std::string err;
};

// How hemlet-batch is started beyond its arguments.
struct Launch {
    // When this is not empty it takes the place of HEMLET_BATCH_PATH in the argument list, so its
    // last word must itself be the program to run; UnprivilegedBatch::launch ends its list with
    // the copied binary for that reason.
    std::vector<std::string> prefix;       // a program that runs it, such as setpriv
    // In bytes, and counted per file, so it holds for stdout.bin and stderr.txt as well as for
    // what the program writes itself. RLIM_INFINITY means that no limit is set at all.
    rlim_t fileSizeLimit = RLIM_INFINITY;  // a small one stands for a full disk
    // Entered after the output files are opened, so dir keeps its meaning for them, while relative
    // names among the arguments are looked up here.
    fs::path workingDirectory;             // empty: the test's own
};

// Starts hemlet-batch with args and standard input from stdinFd; its output
// goes to files in dir.
pid_t startBatch(const std::vector<std::string>& args, const fs::path& dir, int stdinFd, const Launch& launch = {})
{
    // The two names are fixed, and finishBatch reads the same ones. Two runs on one dir must
    // therefore not overlap, and a result has to be read before the next run empties the files.
    const fs::path outFile = dir / "stdout.bin", errFile = dir / "stderr.txt";
    // The child takes over the environment as it stands, which is how HEMLET_BATCH_PIECE_SIZE, set
    // by some tests around their loops, reaches the program.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // O_TRUNC drops what an earlier run left. These descriptors have no close-on-exec flag, so
        // the program keeps them beside 1 and 2; writesIn leaves the two file names out when it
        // looks for work files.
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(stdinFd, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // 126 here and 127 after a failed exec come back as Ran.status. They are apart from the 0,
        // 1 and 2 the tests expect, so a start that failed cannot pass for a run. _exit is used so
        // that the child runs none of the test program's exit handlers.
        if (!launch.workingDirectory.empty() && ::chdir(launch.workingDirectory.c_str()) != 0)
            ::_exit(126);
        // An ignored signal stays ignored across exec, so this can be set up before the program
        // starts. With the default action the first write past the limit would kill the program,
        // and its handling of the failed write would not be seen.
        if (launch.fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{launch.fileSizeLimit, launch.fileSizeLimit};
            std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // exec wants pointers to char that are not const, hence the casts; the strings themselves
        // are not changed. The pointers lead into launch and args, which live until exec replaces
        // the process.
        std::vector<char*> argv;
        for (const auto& a : launch.prefix)
            argv.push_back(const_cast<char*>(a.c_str()));
        // Either the prefix names the program or the built binary is put first, not both: with a
        // prefix of setpriv, argv[0] is setpriv, which execvp finds through PATH.
        if (launch.prefix.empty())
            argv.push_back(const_cast<char*>(HEMLET_BATCH_PATH));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // exec finds the end of the list by this null pointer, not by a count.
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // Reached in the parent alone, as the child leaves by exec or _exit. The caller may close its
    // stdinFd now, since the child has a copy, but it has to wait for the pid, through finishBatch
    // or by itself.
    return pid;
}

// Second half of a run begun with startBatch; dir has to be the folder given there. Tests that
// write to a pipe or send a signal in between use the halves apart, the others go through
// runBatch.
Ran finishBatch(pid_t pid, const fs::path& dir)
{
    // Waiting comes before the files are read: until the program has ended, they may hold a part
    // of its output.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit code is meaningful only after a normal end. A program ended by a signal gives -1,
    // which no test here expects, so a crash shows up as a wrong status.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(dir / "stdout.bin"), readFile(dir / "stderr.txt")};
}

// Runs hemlet-batch with args, standard input from stdinFile (or nothing).
Ran runBatch(const std::vector<std::string>& args, const fs::path& dir, const fs::path& stdinFile = "/dev/null",
             const Launch& launch = {})
{
    // The flag belongs to this descriptor and not to its copy made by dup2, so the program gets
    // the file as standard input and has no second descriptor on it.
    const int in = ::open(stdinFile.c_str(), O_RDONLY | O_CLOEXEC);
    // The descriptor starts at offset 0, so the program sees the whole file.
    // StandardInputPartReadGoesOnFromWhereItStands calls startBatch itself because it needs
    // another offset.
    const pid_t pid = startBatch(args, dir, in, launch);
    ::close(in);
    return finishBatch(pid, dir);
}

// The work files a rewrite makes beside its file, and the names older versions used.
std::vector<std::string> workFilesIn(const fs::path& dir)
{
    // Looks at dir itself, not at folders below it. The names come in whatever order the folder
    // gives them, which does not matter to the tests, as they compare the list with an empty one.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the start, so it is a prefix test: ".hm1"
        // counts, "a.hm" does not. The second form counts wherever it stands in the name.
        if (name.rfind(".hm", 0) == 0 || name.find(".hemlet-") != std::string::npos)
            names.push_back(name);
    }
    return names;
}

// Whether the process pid has a file open in dir besides its standard
// output and error there: a work file, which may have no name yet.
bool writesIn(pid_t pid, const fs::path& dir)
{
    // With an error code the walk is empty, instead of throwing, when the process has no readable
    // fd folder. The caller polls while the program starts, so that has to count as "not yet".
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // A descriptor may be closed between the listing and this read; error is then set and the
        // entry skipped. The kernel gives a file without a name as a path in its folder, so the
        // parent still tells where it lies. dir must be absolute and free of links, as the
        // kernel's paths are.
        const fs::path open = fs::read_symlink(fd.path(), error);
        const std::string name = open.filename().string();
        if (!error && open.parent_path() == dir && name != "stdout.bin" && name != "stderr.txt")
            return true;
    }
    return false;
}

// From root: hemlet-batch as user 65534, run from a copy in /tmp, since the
// build folder may be closed to that user.
class UnprivilegedBatch {
public:
    // The process number keeps test programs that run at the same time out of each other's copy.
    UnprivilegedBatch() : folder_("/tmp/hemlet-batch-unprivileged-" + std::to_string(::getpid()))
    {
        // A copy left by an earlier process with the same number would make create_directory or
        // copy_file fail or leave an old binary in use.
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        // Set outright, here and on the binary, because the umask could have taken away the rights
        // that let user 65534 enter the folder and run the file.
        fs::permissions(folder_, fs::perms(0755));
        fs::copy_file(HEMLET_BATCH_PATH, folder_ / "hemlet-batch");
        fs::permissions(folder_ / "hemlet-batch", fs::perms(0755));
    }
    // The copy goes with the object, so the object has to outlive the processes started through
    // launch().
    ~UnprivilegedBatch() { fs::remove_all(folder_); }
    // A copied object would own the same folder, and the first destructor to run would remove the
    // binary under the other.
    UnprivilegedBatch(const UnprivilegedBatch&) = delete;
    UnprivilegedBatch& operator=(const UnprivilegedBatch&) = delete;

    Launch launch() const
    {
        // --clear-groups drops the supplementary groups of root, so that access rests on 65534 and
        // the rights for others alone. The copied binary stands last because a prefix replaces the
        // usual program path in startBatch.
        return {{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", (folder_ / "hemlet-batch").string()},
                RLIM_INFINITY,
                {}};
    }

private:
    fs::path folder_;
};

// Gives every test an empty folder of its own, dir_, for its files as well as for stdout.bin and
// stderr.txt. A test that checks names in dir_ has to reckon with those two.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process number and test name together keep apart tests run in parallel, be they in one
        // program started several times or in different tests.
        dir_ = fs::temp_directory_path() / ("hemlet-batch-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Starts from nothing even if a killed process with the same number left its folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // GoogleTest calls this after a failed ASSERT too, so leaving a test early does not leave its
    // folder behind.
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

using hemlet::test::countLines;

using Settings = std::variant<AdditionSettings, DeletionSettings>;

std::string engineResultOn(const std::string& text, const Settings& settings, LineRange range);

// What the desktop's run leaves: the engine on the whole text at once.
std::string engineResult(const std::string& text, const Settings& settings, RangeKind kind, long caret)
{
    // rangeFor needs the number of lines to bound what kind and caret ask for. A range with two
    // ends cannot be said this way, so FromLineWithToLineIsTheRangeBothSelect calls engineResultOn
    // with the lines themselves.
    return engineResultOn(text, settings, rangeFor(kind, countLines(text), caret));
}

std::string engineResultOn(const std::string& text, const Settings& settings, LineRange range)
{
    // The engine writes into out; the text handed in stays as it is, so one text can serve for
    // many settings.
    std::string out;
    const LineSlice whole{text, 0, true, true, -1};
    // Settings holds one of two types, so what is not an addition is a deletion and std::get
    // cannot throw here.
    if (const auto* add = std::get_if<AdditionSettings>(&settings))
        runAddition(whole, range, *add, out);
    else
        runDeletion(whole, range, std::get<DeletionSettings>(settings), out);
    return out;
}

// An empty optional leaves that side of the lines alone. The encoding is not set here and keeps
// its default; the UTF-8 cases set it on the result afterwards.
DeletionSettings del(std::optional<CutRule> head, std::optional<CutRule> end, bool emptyLines)
{
    return {std::move(head), std::move(end), emptyLines};
}

// One job said twice, as a command line and as engine settings. The expected bytes are not written
// down but computed by engineResult, so the two forms have to mean the same or the case compares
// different jobs. No file is named in args: the tests append it, or "-", or -o with two files.
struct SameCase {
    const char* name;
    std::vector<std::string> args;  // the command line, strings in UTF-8
    Settings settings;              // the same in the engine's terms, strings in code page 932
    RangeKind kind;
    // The line number given to --from-line or --to-line, counted from 1; the cases over all lines
    // put 1 here.
    long caret;
    std::string text;
};

const std::string kMixed =
    "  a b \r\n\r\n> quoted<br>\r\n\t\x81\x40"
    "full\x81\x40 \r\n\r\n\r\nlast\n\x95\x5c\r\n\x95\x5c\\\r\nz";

std::vector<SameCase> sameCases()
{
    using K = RangeKind;
    // Shared by the cases that cut blanks on one side or both; every use copies it.
    const auto blanks = CutRule::blanks();
    return {
        {"add head and end",
         {"add", "--head", "> ", "--end", "<br>"},
         AdditionSettings{"> ", "<br>", false, false},
         K::All,
         1,
         kMixed},
        {"add skipping empty and present",
         {"add", "--head", "> ", "--end", "<br>", "--skip-empty", "--skip-present"},
         AdditionSettings{"> ", "<br>", true, true},
         K::All,
         1,
         kMixed},
        {"add end after 表 only where absent",
         {"add", "--end", "\\", "--skip-present"},
         AdditionSettings{"", "\\", false, true},
         K::All,
         1,
         kMixed},
        {"add Japanese head",
         {"add", "--head", "表：", "--all"},
         AdditionSettings{"\x95\x5c\x81\x46", "", false, false},
         K::All,
         1,
         kMixed},
        {"add look-alikes of Linux input methods",
         {"add", "--head", "〜−", "--end", "¥‾"},
         AdditionSettings{"\x81\x60\x81\x7c", "\x5c\x7e", false, false},
         K::All,
         1,
         kMixed},
        {"add as code page 932 when told",
         {"add", "--head", "・", "--encoding", "cp932"},
         AdditionSettings{"\x81\x45", "", false, false},
         K::All,
         1,
         kMixed},
        {"add from line 3",
         {"add", "--head", "H", "--from-line", "3"},
         AdditionSettings{"H", "", false, false},
         K::ToEnd,
         3,
         kMixed},
        {"add from past the end",
         {"add", "--head", "H", "--from-line", "99"},
         AdditionSettings{"H", "", false, false},
         K::ToEnd,
         99,
         kMixed},
        {"add up to line 4",
         {"add", "--end", "E", "--to-line", "4"},
         AdditionSettings{"", "E", false, false},
         K::ToTop,
         4,
         kMixed},
        {"add up to just past a final break",
         {"add", "--head", "H", "--end", "E", "--to-line", "3"},
         AdditionSettings{"H", "E", false, false},
         K::ToTop,
         3,
         "a\r\nb\r\n"},
        {"add up to far past a final break",
         {"add", "--head", "H", "--to-line", "100000"},
         AdditionSettings{"H", "", false, false},
         K::ToTop,
         100000,
         "a\r\nb\r\n"},
        {"add to an empty file up to line 1",
         {"add", "--head", "H", "--end", "E", "--to-line", "1"},
         AdditionSettings{"H", "E", false, false},
         K::ToTop,
         1,
         ""},
        {"delete blanks both ends and empty lines",
         {"delete", "--head", "blanks", "--end", "blanks", "--empty-lines"},
         del(blanks, blanks, true),
         K::All,
         1,
         kMixed},
        {"delete 3 bytes off the head",
         {"delete", "--head", "bytes:3"},
         del(CutRule::bytes(3), std::nullopt, false),
         K::All,
         1,
         kMixed},
        {"delete hex count",
         {"delete", "--end", "bytes:0x2"},
         del(std::nullopt, CutRule::bytes(2), false),
         K::All,
         1,
         kMixed},
        {"delete string off the head up to line 3",
         {"delete", "--head", "string:> ", "--to-line", "3"},
         del(CutRule::string("> "), std::nullopt, false),
         K::ToTop,
         3,
         kMixed},
        {"delete backslash respects 表",
         {"delete", "--end", "string:\\"},
         del(std::nullopt, CutRule::string("\\"), false),
         K::All,
         1,
         kMixed},
        {"delete empty lines up to line 5",
         {"delete", "--empty-lines", "--to-line", "5"},
         del(std::nullopt, std::nullopt, true),
         K::ToTop,
         5,
         "1\r\n\r\n\r\n4\r\n5\r\n6\r\n\r\n8\r\n"},
        {"delete empty lines from line 2",
         {"delete", "--empty-lines", "--from-line", "2"},
         del(std::nullopt, std::nullopt, true),
         K::ToEnd,
         2,
         kMixed},
        {"delete empties the last line",
         {"delete", "--head", "bytes:2", "--end", "bytes:2", "--empty-lines"},
         del(CutRule::bytes(2), CutRule::bytes(2), true),
         K::All,
         1,
         "abc\r\nabcdef\r\nz"},
        {"delete empty lines up to far past the end",
         {"delete", "--empty-lines", "--to-line", "50"},
         del(std::nullopt, std::nullopt, true),
         K::ToTop,
         50,
         "\r\na\r\n\r\n"},
    };
}

// Takes every case through three ways out: the file rewritten, a second file, and standard output.
// All three have to agree with the engine, so a difference between them points at the reading or
// writing and not at the rule.
TEST_F(BatchTest, SameBytesAsTheEngineInPlaceThroughOutputAndPipe)
{
    for (const auto& c : sameCases()) {
        SCOPED_TRACE(c.name);
        // Computed once per case, before a run, from the text in memory; nothing the program
        // writes can slip into the expectation.
        const std::string want = engineResult(c.text, c.settings, c.kind, c.caret);

        // The blank in the name has to come through as one argument, since no shell stands between
        // the test and the program.
        const fs::path file = dir_ / "in place.txt";
        writeFile(file, c.text);
        // A copy for each of the three runs, because each appends other words after the options.
        std::vector<std::string> args = c.args;
        args.push_back(file.string());
        const Ran inPlace = runBatch(args, dir_);
        EXPECT_EQ(inPlace.status, 0) << inPlace.err;
        EXPECT_EQ(readFile(file), want) << "in place";

        const fs::path input = dir_ / "input.txt", output = dir_ / "output.txt";
        writeFile(input, c.text);
        args = c.args;
        // The order counts: the word right after -o is taken as its value, and the last one is the
        // input.
        for (const std::string& a : {std::string("-o"), output.string(), input.string()})
            args.push_back(a);
        const Ran toOutput = runBatch(args, dir_);
        EXPECT_EQ(toOutput.status, 0) << toOutput.err;
        EXPECT_EQ(readFile(output), want) << "-o";
        EXPECT_EQ(readFile(input), c.text) << "-o leaves the input alone";

        args = c.args;
        args.push_back("-");
        // Standard input is the regular file itself here, not a pipe. The way through a real pipe
        // is covered by runBatchPiped in later tests.
        const Ran piped = runBatch(args, dir_, input);
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.out, want) << "standard input to standard output";
    }
}

// A text bigger than the program's buffers, with a line longer than them, so
// lines are split across reads.
TEST_F(BatchTest, LargeTextAcrossBuffers)
{
    // A fixed seed, so a failure comes back on the next run with the same text.
    std::mt19937 random(932);
    std::string text;
    while (text.size() < 5'000'000) {
        const int kind = static_cast<int>(random() % 10);
        // One line in ten is empty with CR LF and one empty with LF. The others hold 0 to 199
        // equal letters; odd kinds end in two blanks and CR LF, even ones in LF, so the deletion
        // of blanks has lines to change and lines to leave.
        if (kind == 0)
            text += "\r\n";
        else if (kind == 1)
            text += "\n";
        else
            text += std::string(random() % 200, static_cast<char>('a' + random() % 26)) + (kind % 2 ? "  \r\n" : "\n");
        // Adds one line of 3,000,000 bytes. A step of the loop adds at most 199 + 4 = 203 bytes,
        // fewer than the 299 sizes that fit the condition, so the window cannot be jumped over.
        // The total then passes 5,000,000, which ends the loop with the long line as the last.
        if (text.size() > 2'000'000 && text.size() < 2'000'300)
            text += std::string(3'000'000, 'L') + "\r\n";
    }
    const fs::path input = dir_ / "big.txt", output = dir_ / "big.out";
    writeFile(input, text);
    // The ranges are given in line numbers far into the text, so the count of lines has to be
    // carried across many reads.
    const struct {
        std::vector<std::string> args;
        Settings settings;
        RangeKind kind;
        long caret;
    } cases[] = {
        {{"add", "--head", "> ", "--end", "<br>", "--skip-empty"},
         AdditionSettings{"> ", "<br>", true, false},
         RangeKind::All,
         1},
        {{"delete", "--end", "blanks", "--empty-lines", "--to-line", "40000"},
         del(std::nullopt, CutRule::blanks(), true),
         RangeKind::ToTop,
         40000},
        {{"delete", "--head", "bytes:3", "--empty-lines", "--from-line", "30000"},
         del(CutRule::bytes(3), std::nullopt, true),
         RangeKind::ToEnd,
         30000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> args = c.args;
        for (const std::string& a : {std::string("-o"), output.string(), input.string()})
            args.push_back(a);
        const Ran ran = runBatch(args, dir_);
        EXPECT_EQ(ran.status, 0) << ran.err;
        // A plain comparison in EXPECT_TRUE, because EXPECT_EQ would print both texts of some
        // megabytes when they differ.
        EXPECT_TRUE(readFile(output) == engineResult(text, c.settings, c.kind, c.caret));
    }
}

// A command line that must be refused before any file is touched, with the words that tell which
// mistake was found.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args;  // the fixture file is appended
    std::string message;            // a part of the message on standard error
};

// Each refusal has to end with status 2, start its message with the program's name, and leave the
// file alone. Several rows carry two mistakes or near misses on purpose, such as a faulty head and
// a faulty end together, and so fix which of the messages is given.
TEST_F(BatchTest, BadCommandLinesTouchNothing)
{
    // clang-format off
    const RefusalCase cases[] = {
        {"unknown option", {"add", "--head", "x", "--bogus"}, "不明なオプションです: --bogus"},
        {"option of the other command", {"delete", "--head", "blanks", "--skip-empty"}, "不明なオプションです: --skip-empty"},
        {"shortened to more than one", {"add", "--head", "x", "--s"}, "オプション --s はどれの略か決まりません: --skip-empty、--skip-present"},
        {"shortened, head or help", {"add", "--he", "x"}, "オプション --he はどれの略か決まりません: --head、--help"},
        {"shortened other command's option", {"delete", "--head", "blanks", "--skip"}, "不明なオプションです: --skip"},
        {"unknown letter in a bundle", {"add", "--head", "x", "-qz"}, "不明なオプションです: -z"},
        {"value for a switch, shortened", {"add", "--head", "x", "--qu=1"}, "オプション --quiet は値をとりません。"},
        {"diff format without diff", {"add", "--head", "x", "--diff-format=bytes"}, "--diff-format は --diff と一緒に指定して下さい。"},
        {"unknown diff format", {"add", "--head", "x", "--diff", "--diff-format", "utf8"}, "--diff-format の指定が正しくありません: utf8\n（readable または bytes"},
        {"no command", {"--head", "x"}, "処理の種類が正しくありません"},
        {"no string to add", {"add", "--skip-empty"}, "追加する文字列を --head か --end で指定して下さい。"},
        {"empty strings to add", {"add", "--head", "", "--end="}, "追加する文字列を --head か --end で指定して下さい。"},
        {"empty string to delete", {"delete", "--head", "string:"}, "--head string: の後に削除する文字列を指定して下さい"},
        {"empty string to delete at the end", {"delete", "--head", "blanks", "--end", "string:"}, "--end string: の後に"},
        {"count of 0", {"delete", "--head", "bytes:0"}, "--head の削除する文字数が正しくありません: bytes:0\n（0 は指定できません。"},
        {"count the number rule refuses", {"delete", "--end", "bytes:7 "}, "bytes:7 \n（数ではありません。"},
        {"no count at all", {"delete", "--end", "bytes:"}, "bytes:\n（数がありません。"},
        {"negative count", {"delete", "--end", "bytes:-4"}, "bytes:-4\n（負の数です。"},
        {"count too large", {"delete", "--end", "bytes:99999999999"}, "bytes:99999999999\n（大きすぎます。"},
        {"hex count too long", {"delete", "--end", "bytes:0x123456789"}, "（大きすぎます。16進は 8 桁までです。"},
        {"hex count read as negative", {"delete", "--head", "bytes:$FFFFFFFF"},
         "（負の数です。16進は 32 ビットの符号付きの数として読むので、$FFFFFFFF は -1 です。"},
        {"the end side's complaint wins", {"delete", "--head", "string:", "--end", "bytes:0"}, "--end の削除する文字数が正しくありません"},
        {"unknown mode", {"delete", "--head", "spaces"}, "--head の指定が正しくありません: spaces"},
        {"nothing to delete", {"delete", "--all"}, "削除する内容"},
        {"unencodable head", {"add", "--encoding", "cp932", "--head", "ab\xF0\x9F\x98\x80"}, "--head の文字列の 3 文字目 (U+1F600)"},
        {"unencodable deletion string", {"delete", "--encoding", "cp932", "--end", "string:\xE2\x82\xA9"}, "U+20A9"},
        {"string that is no UTF-8 for any input", {"add", "--end", "ab\xE3\x81"}, "--end の文字列の 3 文字目は UTF-8 として正しくありません。"},
        {"unknown encoding", {"add", "--head", "x", "--encoding", "sjis"}, "--encoding の指定が正しくありません: sjis"},
        {"encoding without its value", {"add", "--head", "x", "--encoding"}, "--encoding"},
        {"string that is no UTF-8", {"add", "--encoding=utf-8", "--end", "ab\xE3\x81"}, "--end の文字列の 3 文字目は UTF-8 として正しくありません。"},
        {"value missing", {"add", "--end", "x", "--to-line"}, "--to-line"},
        {"line number 0", {"add", "--end", "x", "--to-line", "0"}, "--to-line の行番号が正しくありません: 0"},
        {"line number no number", {"add", "--end", "x", "--from-line", "3a"}, "--from-line の行番号が正しくありません: 3a\n（数ではありません。"},
        {"two ranges", {"add", "--end", "x", "--all", "--from-line", "2"}, "範囲の指定が重なっています: --all と --from-line"},
        {"the same range twice", {"add", "--end", "x", "--to-line", "2", "--to-line", "3"}, "範囲の指定が重なっています: --to-line と --to-line"},
        {"range upside down", {"add", "--end", "x", "--from-line", "5", "--to-line", "4"},
         "範囲が逆です: --from-line 5 --to-line 4\n（--to-line には --from-line 以上の行番号を指定して下さい）"},
        {"diff writes no output file", {"add", "--end", "x", "--diff", "-o", "out.txt"}, "--diff はファイルを書かないので、-o と一緒には使えません。"},
        {"diff writes no backup", {"add", "--end", "x", "--diff", "--backup"}, "--diff はファイルを書かないので、--backup と一緒には使えません。"},
        {"backup is for rewrites in place", {"add", "--end", "x", "--backup", "-o", "out.txt"}, "--backup はその場で書き換える"},
        {"empty backup suffix", {"add", "--end", "x", "--backup="}, "--backup の接尾辞が正しくありません: \n"},
        {"backup suffix with a slash", {"add", "--end", "x", "--backup=/old"}, "--backup の接尾辞が正しくありません: /old"},
        {"NUL lists without a list", {"add", "--end", "x", "-0"}, "-0 は --files-from と一緒に指定して下さい。"},
        {"include without recursion", {"add", "--end", "x", "--include", "*.md"}, "--include は --recursive と一緒に指定して下さい。"},
        {"list and file both from standard input", {"add", "--end", "x", "--files-from", "-", "-"}, "標準入力（-）は一度だけ指定できます"},
        {"output with a list", {"add", "--end", "x", "--files-from", "list", "-o", "out.txt"}, "-o は --files-from、--recursive と一緒には使えません"},
    };
    // clang-format on
    const fs::path file = dir_ / "f.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so that one wrongly accepted command line does not spoil the
        // cases after it.
        writeFile(file, "a\r\n\r\nb");
        std::vector<std::string> args = c.args;
        // In the rows whose last option lacks its value, this name becomes the value: "--to-line"
        // is followed by the path, which is no line number. The row therefore asks only for the
        // option's name in the message.
        args.push_back(file.string());
        const Ran ran = runBatch(args, dir_);
        EXPECT_EQ(ran.status, 2);
        // Only a part of the message is compared, so the text around it may change without
        // touching the table.
        EXPECT_NE(ran.err.find(c.message), std::string::npos) << ran.err;
        // rfind from position 0 gives 0 only when the message begins with the prefix.
        EXPECT_EQ(ran.err.rfind("hemlet-batch: ", 0), 0u) << ran.err;
        EXPECT_EQ(readFile(file), "a\r\n\r\nb");
    }
    // Two inputs cannot share one -o. The check is apart from the table because it names the file
    // twice and has to see that the output was not even created.
    writeFile(file, "a");
    const Ran twoWithOutput =
        runBatch({"add", "--head", "x", "-o", (dir_ / "o").string(), file.string(), file.string()}, dir_);
    EXPECT_EQ(twoWithOutput.status, 2);
    EXPECT_FALSE(fs::exists(dir_ / "o"));
}

TEST_F(BatchTest, UnreadableFilesAreNamedAndTheOthersDone)
{
    // The two bad names stand between the good ones on the command line, so the run has to go on
    // past both kinds of failure to reach two.txt.
    const fs::path good1 = dir_ / "one.txt", good2 = dir_ / "two.txt", missing = dir_ / "missing.txt",
                   folder = dir_ / "folder";
    writeFile(good1, "a\r\n");
    writeFile(good2, "b\n");
    fs::create_directory(folder);
    const Ran ran =
        runBatch({"add", "--head", "> ", good1.string(), missing.string(), folder.string(), good2.string()}, dir_);
    // Status 1 stands for a run that did its work but failed on some input, against 2 for a
    // command line that was refused.
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find(missing.string() + ": 読み込めません（ファイルがありません）"), std::string::npos)
        << ran.err;
    EXPECT_NE(ran.err.find(folder.string() + ": フォルダーなので処理しません"), std::string::npos) << ran.err;
    EXPECT_EQ(readFile(good1), "> a\r\n");
    EXPECT_EQ(readFile(good2), "> b\n");
}

TEST_F(BatchTest, ReadOnlyFileRefusedOthersDone)
{
    // The owner's write bit decides, even for root, who could write anyway.
    const fs::path readOnly = dir_ / "ro.txt", writable = dir_ / "rw.txt";
    // Both files are given their contents before the chmod, since the helper could not write into
    // a read-only file when the tests run as an ordinary user.
    writeFile(readOnly, "a\r\n");
    writeFile(writable, "b\r\n");
    ::chmod(readOnly.c_str(), 0444);
    // The read-only file comes first, so its refusal must not stop the second. One byte off
    // "b\r\n" leaves an empty line, which stays because --empty-lines is not given.
    const Ran ran = runBatch({"delete", "--head", "bytes:1", readOnly.string(), writable.string()}, dir_);
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find(readOnly.string() + ": 読み取り専用のファイルなので変更しません。"), std::string::npos)
        << ran.err;
    EXPECT_EQ(readFile(readOnly), "a\r\n");
    EXPECT_EQ(readFile(writable), "\r\n");
    struct stat st {};
    ::stat(readOnly.c_str(), &st);
    // 07777 keeps the permission bits with set-user-ID, set-group-ID and sticky and drops the file
    // type, which st_mode also holds. The refusal must not have changed the mode on the way.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(BatchTest, InPlaceKeepsModeAndLeavesUnchangedFilesAlone)
{
    // The program is given the link in both runs, so the checks on file show that the target is
    // what gets read and written.
    const fs::path file = dir_ / "f.txt", link = dir_ / "link.txt";
    writeFile(file, "Pa\r\n");
    ::chmod(file.c_str(), 0640);
    fs::create_symlink(file, link);
    // Keeps the inode number. A file replaced by a newly made one would get another, even with
    // equal bytes and mode.
    struct stat before {};
    ::stat(file.c_str(), &before);
    // Every line already carries the string: nothing to change, the file is not rewritten.
    EXPECT_EQ(runBatch({"add", "--head", "P", "--skip-present", link.string()}, dir_).status, 0);
    struct stat same {};
    ::stat(file.c_str(), &same);
    // Equal numbers show that the file was not replaced in a run that had nothing to change.
    EXPECT_EQ(same.st_ino, before.st_ino);

    // Every line gets the S in front of its break: "Pa\r\n" becomes "PaS\r\n".
    EXPECT_EQ(runBatch({"add", "--end", "S", link.string()}, dir_).status, 0);
    EXPECT_TRUE(fs::is_symlink(link)) << "the link's target is rewritten, the link stays";
    EXPECT_EQ(readFile(file), "PaS\r\n");
    struct stat after {};
    ::stat(file.c_str(), &after);
    // 0640 differs from the mode the usual umasks give a new file, so a replacement has to take
    // the mode over from the old file to pass.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(workFilesIn(dir_), std::vector<std::string>{}) << "no work file left behind";
}

TEST_F(BatchTest, AHardLinkedFileKeepsItsInodeAndEveryNameShowsTheNewBytes)
{
    // Putting a new file under the name f.txt would leave g.txt with the old bytes. For a file
    // with more than one name, the bytes have to be written into the file that is there.
    const fs::path f = dir_ / "f.txt", g = dir_ / "g.txt";
    writeFile(f, "a\r\nb\n");
    fs::create_hard_link(f, g);
    struct stat before {};
    ::stat(f.c_str(), &before);
    const Ran ran = runBatch({"add", "--head", "> ", f.string()}, dir_);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(readFile(f), "> a\r\n> b\n");
    EXPECT_EQ(readFile(g), "> a\r\n> b\n");
    struct stat after {};
    ::stat(f.c_str(), &after);
    // The same inode and still two links: the names were neither parted nor moved to a new file.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(workFilesIn(dir_), std::vector<std::string>{});
}

TEST_F(BatchTest, AFileOfAnotherUserStaysTheirsOrIsRefused)
{
    // Only root can run the program as another user and so set up a file that user does not own.
    // Without these rights the test is skipped rather than failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to prepare another user's files";
    // Asked through the shell, as command -v is a shell builtin; a status other than 0 means that
    // the program was not found on PATH.
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "setpriv is not installed";
    // Made after both checks, so that a skipped test copies nothing.
    const UnprivilegedBatch unprivileged;
    // An ordinary user cannot give a file to root, so replacing root's file would change its
    // owner; where the file is writable, the bytes must go into it. In the second row the user
    // could put a new file in the open folder under the old name, and the run must still be
    // refused. The sticky bit of the third row forbids that replacement as well.
    const struct {
        const char* name;
        unsigned folderMode;
        unsigned fileMode;
        int status;
        std::string content;
        std::string message;
    } cases[] = {
        {"writable by all in a folder open to all: in place, the owner kept", 0777, 0666, 0, "> a\r\n", ""},
        {"writable by root only, folder open to all: refused", 0777, 0644, 1, "a\r\n",
         "書き込めません（アクセスが許可されていません）"},
        {"writable by root only, sticky folder: refused", 01777, 0644, 1, "a\r\n",
         "書き込めません（アクセスが許可されていません）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_ / "shared", file = folder / "root.txt";
        // Each case starts from a new folder, so no mode or file of the case before carries over.
        fs::remove_all(folder);
        fs::create_directory(folder);
        // chmod rather than a mode at creation, because the umask would take bits off, such as the
        // write bit for others that the cases depend on.
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        writeFile(file, "a\r\n");
        ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
        struct stat before {};
        ::stat(file.c_str(), &before);

        // The output files in dir_ are opened before setpriv gives up root, so the unprivileged
        // program can write its messages without having rights in that folder.
        const Ran ran = runBatch({"add", "--head", "> ", file.string()}, dir_, "/dev/null", unprivileged.launch());
        EXPECT_EQ(ran.status, c.status) << ran.err;
        EXPECT_EQ(readFile(file), c.content);
        if (!c.message.empty()) {
            EXPECT_NE(ran.err.find(file.string() + ": " + c.message), std::string::npos) << ran.err;
        }
        struct stat after {};
        ::stat(file.c_str(), &after);
        // Owner, inode and mode are checked in all three cases, refused or not: whoever rewrites
        // the file, it stays the same file of root.
        EXPECT_EQ(after.st_uid, 0u);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, c.fileMode);
        EXPECT_EQ(workFilesIn(folder), std::vector<std::string>{});
    }
}

// 表 has three bytes in UTF-8, so 80 of them make 240. Common Linux file systems allow 255 bytes in
// a name; a work file called after its target with more than 15 bytes added would not fit.
TEST_F(BatchTest, AFileNameOf240BytesIsRewritten)
{
    std::string name;
    for (int i = 0; i < 80; ++i)
        name += "表";
    const fs::path file = dir_ / name;
    writeFile(file, "a\r\n");
    const Ran ran = runBatch({"add", "--head", "> ", file.string()}, dir_);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(readFile(file), "> a\r\n");
    EXPECT_EQ(workFilesIn(dir_), std::vector<std::string>{});
}

// Stops the program at a point where its new output is begun and cannot be finished, once for
// every signal in the list. The old output has to stay whole, and the unfinished file has to go.
TEST_F(BatchTest, ASignalDuringARewriteLeavesTheOldOutputAndNoWorkFile)
{
    const auto& signals = hemlet::test::kCleanedSignals;
    const fs::path output = dir_ / "out.txt";
    for (const auto& s : signals) {
        SCOPED_TRACE(s.name);
        // Put back for each signal, so every round starts from the same old output.
        writeFile(output, "old output\r\n");
        // Standard input from a pipe the test holds open: the program waits for
        // more lines with its new output file made.
        int pipe[2];
        // Close-on-exec matters for the writing end: were it left open in the program, the pipe
        // would have a writer for as long as the program itself runs.
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        // --encoding: no look-ahead for a UTF-8 guess, which would wait for the pipe's end.
        const pid_t pid =
            startBatch({"add", "--encoding", "cp932", "--head", "> ", "-o", output.string(), "-"}, dir_, pipe[0]);
        ::close(pipe[0]);
        // Eight bytes, one whole line, far less than a pipe holds, so the write does not block.
        // The end of the pipe stays open until the program is dead.
        ASSERT_EQ(::write(pipe[1], "a line\r\n", 8), 8);
        // Polls for up to 1000 times 10 ms, about ten seconds. A fixed pause would either be too
        // short on a busy machine, with the signal coming before the output is begun, or slow
        // every round.
        bool started = false;
        for (int i = 0; i < 1000 && !started; ++i) {
            started = writesIn(pid, dir_);
            if (!started)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // EXPECT and not ASSERT: the program still has to be stopped and waited for, or it would
        // be left running on the open pipe.
        EXPECT_TRUE(started) << "no work file was made";
        ::kill(pid, s.signal);
        // The test waits itself instead of calling finishBatch, which turns an end by a signal
        // into -1 and so loses which signal it was.
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(pipe[1]);
        // An ordinary exit after the clean-up is not enough. The caller, a shell for one, has to
        // see that the program ended of the signal.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), s.signal);
        // The line already sent must show nowhere: the old output is replaced after all of the new
        // one is written, or not at all.
        EXPECT_EQ(readFile(output), "old output\r\n");
        EXPECT_EQ(workFilesIn(dir_), std::vector<std::string>{});
    }
}

// Signals at random moments of -j 4 over hard-linked and ordinary files:
// each file is then old or new as a whole, and the program ends of the signal.
TEST_F(BatchTest, ASignalDuringJobsLeavesEveryFileOldOrNew)
{
    // Lines of 24 bytes, CR LF included, until 256 KiB are reached: 10,923 lines, 262,152 bytes.
    // That makes the rewrite long enough for a signal to fall into it.
    std::string old;
    while (old.size() < 256 * 1024)
        old += "a line of the old text\r\n";
    std::string fresh;
    // One new line for every 24 bytes of the old text, so fresh is what the finished run leaves.
    // The step has to change with the length of the line above.
    for (std::size_t at = 0; at < old.size(); at += 24)
        fresh += "> a line of the old text\r\n";
    std::mt19937 random(2);
    for (int round = 0; round < 9; ++round) {
        // Nine rounds over the first three signals of the list, so each of them is sent three
        // times, at different moments.
        const auto& sig = hemlet::test::kCleanedSignals[round % 3];
        SCOPED_TRACE("round " + std::to_string(round) + ", " + sig.name);
        const fs::path folder = dir_ / "files";
        fs::remove_all(folder);
        fs::create_directory(folder);
        std::vector<std::string> args{"add", "--head", "> ", "-j", "4"};
        // Files 0, 2, 4 and 6 get a second name and so have to be written in place; the odd ones
        // have a single name. A signal can thus hit either way of rewriting, and with -j 4 several
        // files at once.
        for (int i = 0; i < 8; ++i) {
            const fs::path file = folder / ("f" + std::to_string(i) + ".txt");
            writeFile(file, old);
            if (i % 2 == 0)
                fs::create_hard_link(file, folder / ("link" + std::to_string(i)));
            args.push_back(file.string());
        }
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const pid_t pid = startBatch(args, dir_, in);
        ::close(in);
        // From 0 to just under 30 ms. The signal may come before the program has begun, in the
        // middle of several files, or after it has finished.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        ::kill(pid, sig.signal);
        // The process number stays taken until this wait, so the signal above cannot have gone to
        // another process even if the program had already ended.
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Both ends are right: killed by the very signal that was sent, or finished with 0 because
        // the signal came too late.
        EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == sig.signal : WEXITSTATUS(status) == 0);
        for (int i = 0; i < 8; ++i) {
            const std::string now = readFile(folder / ("f" + std::to_string(i) + ".txt"));
            // A mixture of old and new lines, or a shortened file, equals neither text. Which of
            // the two it is depends on the moment and is not checked.
            EXPECT_TRUE(now == old || now == fresh) << "f" << i << " is neither old nor new";
        }
        EXPECT_EQ(workFilesIn(folder), std::vector<std::string>{});
    }
}

// A rewrite in place killed halfway: the next run that opens the file, a
// preview too, puts the old bytes back first and says so.
TEST_F(BatchTest, TheNextRunRollsBackAnInterruptedRewriteAndSaysSo)
{
    const hemlet::test::StateFolder state;
    const fs::path file = dir_ / "f.txt";
    // The preview is tried first, then a rewrite; each builds its own interrupted file, so the
    // order does not matter to the result.
    for (const bool preview : {true, false}) {
        SCOPED_TRACE(preview ? "--diff" : "a rewrite");
        // Both names have to go: the hard link cannot be made while g.txt exists, and writing
        // through a name left over would change a file that still has two.
        fs::remove(file);
        fs::remove(dir_ / "g.txt");
        writeFile(file, "a\r\nb\r\n");
        // The second name makes the rewrite happen inside the file, the kind that can leave a
        // mixture behind when it is cut off.
        fs::create_hard_link(file, dir_ / "g.txt");
        ASSERT_TRUE(hemlet::test::killMidRewrite(file, "NEW", "MORE"));
        // The old text has 6 bytes and the two pieces 3 + 4 = 7, so the file has grown by one NUL.
        // NEW lies over "a\r\n" and "b\r\n" is still old. The length 7 is given because a literal
        // read as a C string would stop at the NUL.
        ASSERT_EQ(readFile(file), std::string("NEWb\r\n\0", 7));  // room made for the second piece
        std::vector<std::string> args{"add", "--head", "> ", file.string()};
        // Position 3 is just behind the value of --head and before the file name, which gives: add
        // --head "> " --diff FILE.
        if (preview)
            args.insert(args.begin() + 3, "--diff");
        const Ran ran = runBatch(args, dir_);
        // With --diff, 1 means that there are differences to show, not that something failed.
        EXPECT_EQ(ran.status, preview ? 1 : 0);
        EXPECT_NE(
            ran.err.find(file.string() + ": 前回の書き換えが途中で中断されていたので、書き換える前の内容に戻しました"),
            std::string::npos)
            << ran.err;
        // A preview writes nothing of its own, but the old bytes are back on the disk after it.
        // The rewrite starts from those restored bytes: both lines get one "> ", and nothing of
        // NEW is left.
        EXPECT_EQ(readFile(file), preview ? "a\r\nb\r\n" : "> a\r\n> b\r\n");
        EXPECT_EQ(workFilesIn(dir_), std::vector<std::string>{});
    }
}

TEST_F(BatchTest, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed)
{
    // Giving a link to another user takes root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant another user's link";
    // As in /tmp: root's own file, and a link to it another user put in a sticky folder open to all.
    const fs::path shared = dir_ / "shared", own = dir_ / "own.txt", planted = shared / "planted";
    fs::create_directory(shared);
    // chmod again because of the umask. 01777 is the mode of /tmp: all may create names here, and
    // the sticky bit keeps users from removing those of others.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    writeFile(own, "root's own\r\n");
    writeFile(dir_ / "input.txt", "a\r\n");
    ASSERT_EQ(::symlink(own.c_str(), planted.c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it and give away own.txt
    // instead.
    ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);
    // The path comes twice: once as the name of the input or output the message is about, once
    // inside the sentence as the link that was met.
    const std::string refusal =
        planted.string() + ": " + planted.string() +
        " は誰でも書き込めるフォルダーにほかのユーザーが置いたシンボリックリンクなので、たどりません";
    // The same link as an input to rewrite in place and as the file after -o, since either way
    // root would end up writing into own.txt.
    for (const auto& args :
         {std::vector<std::string>{"add", "--head", "> ", planted.string()},
          std::vector<std::string>{"add", "--head", "> ", "-o", planted.string(), (dir_ / "input.txt").string()}}) {
        // The number of words tells the two apart in a failure message: 4 for the rewrite, 6 with
        // -o.
        SCOPED_TRACE(args.size());
        const Ran ran = runBatch(args, dir_);
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.err.find(refusal), std::string::npos) << ran.err;
        EXPECT_EQ(readFile(own), "root's own\r\n");
    }
}

TEST_F(BatchTest, OutputOntoAFullDiskKeepsTheOldOutput)
{
    const fs::path input = dir_ / "in.txt", output = dir_ / "out.txt";
    // At least 64 KiB, against a limit of 16 KiB. The added "> " makes the output longer still, so
    // the limit is met long before the end.
    std::string text;
    while (text.size() < 64 * 1024)
        text += "a line of the input\r\n";
    writeFile(input, text);
    writeFile(output, "old output\r\n");
    Launch fullDisk;
    // The short message on standard error falls under the same limit and fits easily, so it still
    // comes through.
    fullDisk.fileSizeLimit = 16 * 1024;
    const Ran ran =
        runBatch({"add", "--head", "> ", "-o", output.string(), input.string()}, dir_, "/dev/null", fullDisk);
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find(output.string() + ": 書き込めません（"), std::string::npos) << ran.err;
    // The failure comes after many bytes have been accepted, so this also shows that the program
    // does not write over the old output directly.
    EXPECT_EQ(readFile(output), "old output\r\n");
    EXPECT_EQ(workFilesIn(dir_), std::vector<std::string>{});
}

// Runs hemlet-batch with input written into a pipe, as `cat file | hemlet-batch ... -` does.
// In a forked child: becomes hemlet-batch with args.
[[noreturn]] void execBatch(const std::vector<std::string>& args)
{
    // The counterpart of the end of startBatch for the helpers that do their own redirection; it
    // takes no Launch. execv uses the path as given, without a search in PATH. It must not return,
    // or the child would go on with the parent's part of the helper and of the test.
    std::vector<char*> argv{const_cast<char*>(HEMLET_BATCH_PATH)};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // Ends the list for execv.
    argv.push_back(nullptr);
    ::execv(HEMLET_BATCH_PATH, argv.data());
    ::_exit(127);
}

// Unlike runBatch with a file, this gives the program an input it cannot seek in or ask the size
// of. The output still goes to files, so the parent can write the whole input before it waits: the
// program does not block on output nobody reads.
Ran runBatchPiped(const std::vector<std::string>& args, const fs::path& dir, const std::string& input)
{
    int fds[2];
    // Comes back as a result with status -1, which fails the caller's check of the status and
    // shows "pipe" as the error text.
    if (::pipe(fds) != 0)
        return {-1, {}, "pipe"};
    const fs::path outFile = dir / "stdout.bin", errFile = dir / "stderr.txt";
    // In the child the writing end is closed first; as long as it held one itself, reading its
    // standard input would not come to an end.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[1]);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fds[0], 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        execBatch(args);
    }
    ::close(fds[0]);
    // A refusal may stop reading before all is written; the handler goes back
    // afterwards, as children forked later (the writer's signal tests) inherit it.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    // A write may take less than was offered, so the loop goes on from done. An empty input skips
    // it, and the program sees the end of its input at once.
    for (std::size_t done = 0; done < input.size();) {
        const ssize_t n = ::write(fds[1], input.data() + done, input.size() - done);
        // When the program has stopped reading, the write fails, as SIGPIPE is ignored here. That
        // is no failure of the test by itself: status and messages tell.
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
    // Done after the writing end is closed, which is what tells the program that its input is
    // over; the wait below would otherwise not end.
    std::signal(SIGPIPE, previous);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(outFile), readFile(errFile)};
}

// A UTF-8 file as Linux editors write it: kana and kanji of three bytes, a
// full-width space (E3 80 80), blanks, empty lines, LF and CR LF.
const std::string kUtf8Text =
    "\xE3\x81\x82\xE3\x81\x84 \r\n"  // あい + space
    "\r\n"
    "\t\xE8\xA1\xA8\xE3\x80\x82\xE3\x80\x82\n"  // tab 表。。
    "\xE3\x80\x80x\xE3\x80\x80\r\n"             // full-width space, x, full-width space
    "caf\xC3\xA9";                              // café, no final break

// Here the expected bytes are written out in full, not computed by the engine, so these cases also
// check what the engine makes of UTF-8.
struct Utf8Case {
    const char* name;
    std::vector<std::string> args;  // the file is appended
    std::string want;
};

// Lines longer than a piece (HEMLET_BATCH_PIECE_SIZE) reach the run in parts;
// with pieces of a few bytes, double-byte characters, CR LF breaks and the
// rules' strings are cut at every place, and the bytes stay the engine's.
TEST_F(BatchTest, LinesInSmallPiecesGiveTheSameBytes)
{
    // The shared cases, to which three are added whose trouble lies in where a piece ends.
    std::vector<SameCase> cases = sameCases();
    // UTF-8: 。 ends lines, once right after a 3-byte character, once after a lone continuation byte.
    const std::string utf8 =
        "\xE3\x81\x82\xE3\x80\x82  \r\n\xE8\xA1\xA8\x80\x80\xE3\x80\x82\n\r\n\tcaf\xC3\xA9\xE3\x80\x82";
    // skipPresent behaviour is what the text aims at: 。 is E3 80 82, and the second line has two
    // lone bytes 80 right before it, so a search that trusts the bytes in front must still see a
    // whole character at the end.
    AdditionSettings addUtf8{"", "\xE3\x80\x82", false, true, TextEncoding::Utf8};
    DeletionSettings delUtf8 = del(CutRule::blanks(), CutRule::string("\xE3\x80\x82"), true);
    // del leaves the encoding at its default, so it is set here to match --encoding utf-8 on the
    // command line.
    delUtf8.encoding = TextEncoding::Utf8;
    cases.push_back({"utf-8: end added where absent",
                     {"add", "--encoding", "utf-8", "--end", "。", "--skip-present"},
                     addUtf8,
                     RangeKind::All,
                     1,
                     utf8});
    cases.push_back({"utf-8: string off the end, blanks off the head, empty lines",
                     {"delete", "--encoding", "utf-8", "--head", "blanks", "--end", "string:。", "--empty-lines"},
                     delUtf8,
                     RangeKind::All,
                     1,
                     utf8});
    // Four bytes off "\rabcd" leave a lone CR straight before the LF of the break, and together
    // they read as CR LF with nothing in front. The last line, CR 81 40 81, has four bytes and is
    // emptied whole. With small pieces, the CR and its LF arrive apart.
    cases.push_back({"delete 4 off the end leaves CR before LF: an empty line",
                     {"delete", "--end", "bytes:4", "--empty-lines"},
                     del(std::nullopt, CutRule::bytes(4), true),
                     RangeKind::All,
                     1,
                     "a\r\n\rabcd\nxy\r\n\r\x81\x40\x81\n"});
    const fs::path input = dir_ / "input.txt", output = dir_ / "output.txt";
    // With 1, every byte comes by itself; 2 and 3 are the lengths of a double-byte character or CR
    // LF and of a kana in UTF-8; 7 fits none of them, so the cuts wander through the text.
    for (const char* piece : {"1", "2", "3", "7"}) {
        ::setenv("HEMLET_BATCH_PIECE_SIZE", piece, 1);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + piece);
            // The engine gets the whole text at once whatever the piece size is, so all four sizes
            // are held to the same bytes.
            const std::string want = engineResult(c.text, c.settings, c.kind, c.caret);
            writeFile(input, c.text);
            std::vector<std::string> args = c.args;
            for (const std::string& a : {std::string("-o"), output.string(), input.string()})
                args.push_back(a);
            const Ran toOutput = runBatch(args, dir_);
            EXPECT_EQ(toOutput.status, 0) << toOutput.err;
            EXPECT_EQ(readFile(output), want) << "-o";
            args = c.args;
            args.push_back("-");
            // The same text again through a real pipe, which the program has to take as it comes.
            const Ran piped = runBatchPiped(args, dir_, c.text);
            EXPECT_EQ(piped.status, 0) << piped.err;
            EXPECT_EQ(piped.out, want) << "through a pipe";
        }
    }
    ::unsetenv("HEMLET_BATCH_PIECE_SIZE");
}

// A regular file is taken in through windows of a few pieces each: with
// pieces of a few hundred bytes, a text of many windows has lines, CR LF
// breaks and double-byte characters cut at window ends, and lines longer than
// a window; the bytes stay the engine's.
TEST_F(BatchTest, FileOfManyWindowsGivesTheSameBytes)
{
    std::mt19937 random(5932);
    std::string text;
    // Pieces that change meaning when they are cut: breaks, a CR alone, blanks before a break, 表
    // with its 5C, the full-width space, and the strings the cases add or delete.
    const std::string pieces[] = {"\r\n", "\n", "  \r\n", "\x95\x5c", "\x81\x40", "> ", "\\", "\t", "\r", "ab"};
    while (text.size() < 300'000) {
        // About one round in thirty makes 20,000 to 39,999 units, the others up to 119. These are
        // units and not the length of a line, since a unit may itself be a break.
        const std::size_t n = random() % 30 == 0 ? 20'000 + random() % 20'000 : random() % 120;
        // Every ninth unit is one of the pieces and the rest are letters, so the offsets of the
        // pieces keep shifting against the window ends.
        for (std::size_t i = 0; i < n; ++i)
            text += i % 9 == 0 ? pieces[random() % std::size(pieces)] : std::string(1, static_cast<char>('a' + i % 26));
        text += random() % 3 ? "\r\n" : "\n";
    }
    // 95 starts a double-byte character, and nothing follows. The run has to pass it on rather
    // than wait for its second half.
    text += "last \x95";  // no final break, a lead byte at the very end
    const fs::path input = dir_ / "input.txt", output = dir_ / "output.txt";
    // Written once for all the cases, since they write to output.txt and leave the input as it is.
    writeFile(input, text);
    std::vector<SameCase> cases = sameCases();
    // 333 is odd and divides into nothing regular, so window ends fall inside pairs; 4096 is the
    // size of a usual memory page.
    for (const char* piece : {"333", "4096"}) {
        ::setenv("HEMLET_BATCH_PIECE_SIZE", piece, 1);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + piece);
            std::vector<std::string> args = c.args;
            for (const std::string& a : {std::string("-o"), output.string(), input.string()})
                args.push_back(a);
            const Ran ran = runBatch(args, dir_);
            EXPECT_EQ(ran.status, 0) << ran.err;
            // Compared without printing, as the texts have more than 300,000 bytes.
            EXPECT_TRUE(readFile(output) == engineResult(text, c.settings, c.kind, c.caret));
        }
    }
    ::unsetenv("HEMLET_BATCH_PIECE_SIZE");
}

// Standard input a regular file that something read a part of before: the
// run takes it from where it stands, as it would from a pipe.
TEST_F(BatchTest, StandardInputPartReadGoesOnFromWhereItStands)
{
    const std::string text = "skipped\r\n  a \r\n\r\nb\x95\x5c\r\n";
    // "skipped" and its CR LF are 9 bytes, so the rest starts at the second line. The number has
    // to match the lseek below.
    const std::string rest = text.substr(9);
    const fs::path input = dir_ / "input.txt";
    writeFile(input, text);
    const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    // The offset belongs to the open file, which dup2 shares with the child, so the program starts
    // to read at byte 9 and not at the beginning.
    ASSERT_EQ(::lseek(in, 9, SEEK_SET), 9);
    const Ran ran = finishBatch(startBatch({"delete", "--head", "blanks", "--empty-lines", "-"}, dir_, in), dir_);
    ::close(in);
    EXPECT_EQ(ran.status, 0) << ran.err;
    // Checked twice: against the engine on the rest, and against bytes written out. The two
    // leading blanks and the empty line are gone, the blank after a stays, and "skipped" does not
    // appear.
    EXPECT_EQ(ran.out, engineResult(rest, del(CutRule::blanks(), std::nullopt, true), RangeKind::All, 1));
    EXPECT_EQ(ran.out, "a \r\nb\x95\x5c\r\n");
}

// The same UTF-8 file under both settings of --encoding. In the deletion case 3 bytes take あ, E3
// 81 82, off the first line, but from tab and 表 they take the tab with E8 A1 and leave A8. The
// blanks rule there leaves the full-width space after x in place. Read as code page 932, ・ is put
// in as 81 45 between bytes that stay as they are.
TEST_F(BatchTest, Utf8FileInEachEncoding)
{
    // clang-format off
    const Utf8Case cases[] = {
        // UTF-8: strings as given, counts in UTF-8 bytes, 。 matched where a character starts.
        {"utf-8: add both ends, skipping empty and present lines", {"add", "--encoding", "utf-8", "--head", "・", "--end", "。",
          "--skip-empty", "--skip-present"},
         "\xE3\x83\xBB\xE3\x81\x82\xE3\x81\x84 \xE3\x80\x82\r\n"
         "\r\n"
         "\xE3\x83\xBB\t\xE8\xA1\xA8\xE3\x80\x82\xE3\x80\x82\n"
         "\xE3\x83\xBB\xE3\x80\x80x\xE3\x80\x80\xE3\x80\x82\r\n"
         "\xE3\x83\xBB" "caf\xC3\xA9\xE3\x80\x82"},
        {"utf-8: 3 bytes off the head, blanks off the end, empty lines", {"delete", "--encoding=utf-8", "--head", "bytes:3",
          "--end", "blanks", "--empty-lines"},
         "\xE3\x81\x84\r\n"
         "\xA8\xE3\x80\x82\xE3\x80\x82\n"                           // a count may cut a character
         "x\xE3\x80\x80\r\n"
         "\xC3\xA9"},
        {"utf-8: a string off the end once", {"delete", "--encoding", "utf-8", "--end", "string:。"},
         "\xE3\x81\x82\xE3\x81\x84 \r\n"
         "\r\n"
         "\t\xE8\xA1\xA8\xE3\x80\x82\n"
         "\xE3\x80\x80x\xE3\x80\x80\r\n"
         "caf\xC3\xA9"},
        // Code page 932 when asked: the file is taken as it is, the strings in code page 932.
        {"cp932: head added in code page 932 bytes", {"add", "--encoding", "cp932", "--head", "・"},
         "\x81\x45\xE3\x81\x82\xE3\x81\x84 \r\n"
         "\x81\x45\r\n"
         "\x81\x45\t\xE8\xA1\xA8\xE3\x80\x82\xE3\x80\x82\n"
         "\x81\x45\xE3\x80\x80x\xE3\x80\x80\r\n"
         "\x81\x45" "caf\xC3\xA9"},
        {"cp932: 。 in code page 932 is not in the file", {"delete", "--encoding", "cp932", "--end", "string:。"}, kUtf8Text},
    };
    // clang-format on
    const fs::path file = dir_ / "utf8.txt", output = dir_ / "out.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed again before each case and once more before -o, because the rewrite in place has
        // changed the file that the next run reads.
        writeFile(file, kUtf8Text);
        std::vector<std::string> args = c.args;
        args.push_back(file.string());
        const Ran inPlace = runBatch(args, dir_);
        EXPECT_EQ(inPlace.status, 0) << inPlace.err;
        EXPECT_EQ(readFile(file), c.want);

        writeFile(file, kUtf8Text);
        args = c.args;
        for (const std::string& a : {std::string("-o"), output.string(), file.string()})
            args.push_back(a);
        EXPECT_EQ(runBatch(args, dir_).status, 0);
        EXPECT_EQ(readFile(output), c.want) << "-o";

        args = c.args;
        args.push_back("-");
        // In this call --encoding settles the matter, so all three ways have to give the bytes
        // listed in the case.
        const Ran piped = runBatchPiped(args, dir_, kUtf8Text);
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.out, c.want) << "through a pipe";
    }
}

// Without --encoding each input is read in the encoding its bytes show: a
// UTF-8 file takes the strings as given, a code page 932 file in its bytes,
// whether rewritten, written elsewhere, piped or previewed.
TEST_F(BatchTest, EachInputIsReadInTheEncodingItShows)
{
    const fs::path utf8 = dir_ / "utf8.txt", cp932 = dir_ / "sjis.txt", output = dir_ / "out.txt";
    writeFile(utf8, kUtf8Text);
    writeFile(cp932, "\x82\xA0\r\n");
    // ・ in front of every line: E3 83 BB in UTF-8, 81 45 in code page 932.
    const std::string utf8Added =
        "\xE3\x83\xBB\xE3\x81\x82\xE3\x81\x84 \r\n\xE3\x83\xBB\r\n\xE3\x83\xBB\t\xE8\xA1\xA8"
        "\xE3\x80\x82\xE3\x80\x82\n\xE3\x83\xBB\xE3\x80\x80x\xE3\x80\x80\r\n\xE3\x83\xBB"
        "caf\xC3\xA9";

    // One command line with two files in two encodings: the same ・ has to be turned into bytes
    // separately for each input.
    const Ran ran = runBatch({"add", "--head", "・", utf8.string(), cp932.string()}, dir_);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(readFile(utf8), utf8Added);
    EXPECT_EQ(readFile(cp932), "\x81\x45\x82\xA0\r\n");
    EXPECT_EQ(workFilesIn(dir_), std::vector<std::string>{}) << "no work file left behind";

    writeFile(utf8, kUtf8Text);
    EXPECT_EQ(runBatch({"add", "--head", "・", "-o", output.string(), utf8.string()}, dir_).status, 0);
    EXPECT_EQ(readFile(output), utf8Added) << "-o";
    // Standard input is a regular file in this run and a pipe in the next. The encoding has to be
    // found in both.
    const Ran redirected = runBatch({"add", "--head", "・", "-"}, dir_, utf8);
    EXPECT_EQ(redirected.status, 0) << redirected.err;
    EXPECT_EQ(redirected.out, utf8Added) << "standard input from a file";
    const Ran piped = runBatchPiped({"add", "--head", "・", "-"}, dir_, kUtf8Text);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, utf8Added) << "through a pipe";

    // Counts in the input's bytes: 3 bytes are one kana in UTF-8, one and a half in code page 932.
    writeFile(cp932, "\x82\xA0\x82\xA2\r\n");
    // In UTF-8 the three bytes are あ and い is left; in 82 A0 82 A2 they end in the middle of い,
    // and A2 remains. The empty line of the first file stays, as --empty-lines is not given.
    EXPECT_EQ(runBatch({"delete", "--head", "bytes:3", utf8.string(), cp932.string()}, dir_).status, 0);
    EXPECT_EQ(readFile(utf8), "\xE3\x81\x84 \r\n\r\n\xA8\xE3\x80\x82\xE3\x80\x82\nx\xE3\x80\x80\r\n\xC3\xA9");
    EXPECT_EQ(readFile(cp932), "\xA2\r\n");

    // A preview shows each input's lines as its own encoding reads them.
    writeFile(utf8, "\xE3\x81\x82\n");
    // Standard output is a file here, so the diff holds the file's own bytes, which for a UTF-8
    // input are also what a reader sees.
    const Ran preview = runBatch({"add", "--head", "・", "--diff", utf8.string()}, dir_);
    EXPECT_EQ(preview.status, 1) << preview.err;
    EXPECT_NE(preview.out.find("-\xE3\x81\x82\n+\xE3\x83\xBB\xE3\x81\x82\n"), std::string::npos) << preview.out;
    // Piped, every line may come in with the look-ahead: each is still a line of its own.
    const Ran previewPiped = runBatchPiped({"add", "--head", "・", "--diff", "--diff-format=readable", "-"}, dir_,
                                           "\x82\xA0\r\n\x82\xA2\r\n");
    EXPECT_EQ(previewPiped.status, 1) << previewPiped.err;
    // The input is in code page 932, yet the readable format shows UTF-8: 82 A0 as E3 81 82. The
    // two lines are neighbours and form one change, with both old lines before both new ones.
    EXPECT_NE(
        previewPiped.out.find("-\xE3\x81\x82\n-\xE3\x81\x84\n+\xE3\x83\xBB\xE3\x81\x82\n+\xE3\x83\xBB\xE3\x81\x84\n"),
        std::string::npos)
        << previewPiped.out;
}

// A string code page 932 cannot hold stops only the inputs read in it: each
// says why and stays as it was, the others are processed.
TEST_F(BatchTest, AStringCodePage932CannotHoldStopsOnlyItsInputs)
{
    const fs::path utf8 = dir_ / "utf8.txt", cp932 = dir_ / "sjis.txt";
    writeFile(utf8, "\xE3\x81\x82\n");
    writeFile(cp932, "\x82\xA0\r\n");
    // The whole message is checked: the encoding the file was taken for, the option, the place in
    // the string, the code point and the advice.
    const std::string message =
        ": シフトJISのファイルに見えるので処理しません。--end の文字列の 1 文字目 (U+1F600) はシフトJIS（コードページ"
        "932）で表せません。（UTF-8 のファイルなら --encoding utf-8 を指定して下さい）";
    // The rewrite goes first. The preview then runs on a UTF-8 file that already ends in the added
    // string, and must write nothing to it.
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, std::vector<std::string>{"--diff"}}) {
        SCOPED_TRACE(extra.empty() ? "rewrite" : "preview");
        std::vector<std::string> args = {"add", "--end", "\xF0\x9F\x98\x80"};
        args.insert(args.end(), extra.begin(), extra.end());
        // The file that has to be refused stands first, so the run must go on from it to the UTF-8
        // file.
        args.push_back(cp932.string());
        args.push_back(utf8.string());
        const Ran ran = runBatch(args, dir_);
        // A failed input gives 1 in a rewrite. In a preview 1 already means "there are
        // differences", so failures are told by 2.
        EXPECT_EQ(ran.status, extra.empty() ? 1 : 2);
        EXPECT_NE(ran.err.find("hemlet-batch: " + cp932.string() + message), std::string::npos) << ran.err;
        EXPECT_EQ(readFile(cp932), "\x82\xA0\r\n");
    }
    // Added once, by the rewrite; a second copy would show that the preview had written too.
    EXPECT_EQ(readFile(utf8), "\xE3\x81\x82\xF0\x9F\x98\x80\n");
}

// A UTF-8 byte-order mark is kept and is no part of the first line: a string
// added at the head goes after it, a count starts after it.
TEST_F(BatchTest, AByteOrderMarkIsKeptOutOfTheFirstLine)
{
    const std::string bom = "\xEF\xBB\xBF";
    // In the third case the first line, behind the mark, is emptied and deleted, and the mark
    // moves in front of x. The fourth has bytes that are no UTF-8 and is told to read them as
    // such. The last one shows the other side: in code page 932 the three bytes are ordinary text,
    // and the string goes in front of them.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string text, want;
    } cases[] = {
        {"head added after the mark", {"add", "--head", "> "}, bom + "a\nb\n", bom + "> a\n> b\n"},
        {"a count after the mark", {"delete", "--head", "bytes:1"}, bom + "ab\r\ncd\r\n", bom + "b\r\nd\r\n"},
        {"the first line emptied and deleted",
         {"delete", "--head", "blanks", "--empty-lines"},
         bom + "  \nx\n",
         bom + "x\n"},
        {"forced UTF-8 keeps it too",
         {"add", "--encoding", "utf-8", "--head", "> "},
         bom + "\x82\xA0\n",
         bom + "> \x82\xA0\n"},
        {"code page 932 takes it as bytes",
         {"add", "--encoding", "cp932", "--head", "> "},
         bom + "a\n",
         "> " + bom + "a\n"},
    };
    const fs::path file = dir_ / "bom.txt", output = dir_ / "out.txt";
    // With pieces of one byte the mark arrives in three parts; with 1,048,576 the whole file comes
    // in one.
    for (const char* piece : {"1", "1048576"}) {
        ::setenv("HEMLET_BATCH_PIECE_SIZE", piece, 1);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + piece);
            writeFile(file, c.text);
            std::vector<std::string> args = c.args;
            args.push_back(file.string());
            const Ran inPlace = runBatch(args, dir_);
            EXPECT_EQ(inPlace.status, 0) << inPlace.err;
            EXPECT_EQ(readFile(file), c.want);
            args = c.args;
            args.push_back("-");
            const Ran piped = runBatchPiped(args, dir_, c.text);
            EXPECT_EQ(piped.status, 0) << piped.err;
            EXPECT_EQ(piped.out, c.want) << "through a pipe";
        }
    }
    ::unsetenv("HEMLET_BATCH_PIECE_SIZE");
    // The readable preview shows the lines without it; in bytes it begins the
    // first line of each side, as it begins the file.
    writeFile(file, bom + "a\nb\n");
    // The readable format lists lines as they are read, so the row is "-a" without the mark.
    const Ran preview = runBatch({"add", "--head", "> ", "--diff", "--diff-format=readable", file.string()}, dir_);
    EXPECT_EQ(preview.status, 1) << preview.err;
    EXPECT_NE(preview.out.find("@@ -1,2 +1,2 @@\n-a\n-b\n+> a\n+> b\n"), std::string::npos) << preview.out;
    // Not on a terminal and with no format named, so the diff has the file's bytes. The mark
    // stands behind the - and + of the first row on each side, where patch needs it to match the
    // line.
    const Ran bytes = runBatch({"add", "--head", "> ", "--diff", file.string()}, dir_);
    EXPECT_EQ(bytes.status, 1) << bytes.err;
    EXPECT_NE(bytes.out.find("@@ -1,2 +1,2 @@\n-" + bom + "a\n-b\n+" + bom + "> a\n+> b\n"), std::string::npos)
        << bytes.out;
}

// A pipe is read ahead for its encoding; what was read must still go through
// the run, however far the first byte that rules UTF-8 out lies.
TEST_F(BatchTest, PipeReadAheadIsProcessed)
{
    // Each line holds its own offset in the text, so a block lost, doubled or out of order changes
    // the result. A lambda fills the string so that it can be const.
    const std::string asciiLines = [] {
        std::string s;
        while (s.size() < 3'000'000)
            s += "line " + std::to_string(s.size()) + "\r\n";
        return s;
    }();
    // The first byte that tells something lies after more than 3,000,000 bytes in two of the
    // cases. The last case has six times that, over 18,000,000 bytes, which is more than the
    // read-ahead takes in.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"code page 932 after 3 MB of ASCII", asciiLines + "\x95\x5c\x8e\xa6\r\nz"},
        {"ASCII only", asciiLines},
        {"UTF-8 after 3 MB of ASCII", asciiLines + "\xE3\x81\x82\r\n"},
        // Judged by its first 16 MB, which hold a kana and nothing that rules UTF-8 out.
        {"UTF-8 longer than the read-ahead",
         "\xE3\x81\x82\r\n" + asciiLines + asciiLines + asciiLines + asciiLines + asciiLines + asciiLines},
    };
    // ・ tells the two apart: 81 45 in code page 932, E3 83 BB in UTF-8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The byte E3 occurs in the UTF-8 texts of this table and not in the others. The text of
        // ASCII alone thus counts as code page 932, and the added ・ is expected there as 81 45.
        const bool utf8 = c.text.find("\xE3") != std::string::npos;
        const AdditionSettings settings{utf8 ? "\xE3\x83\xBB" : "\x81\x45", "", false, false,
                                        utf8 ? TextEncoding::Utf8 : TextEncoding::Cp932};
        const Ran ran = runBatchPiped({"add", "--head", "・", "-"}, dir_, c.text);
        EXPECT_EQ(ran.status, 0) << ran.err;
        // Every byte that was read ahead has to come out again in its place, so the whole output
        // is compared, not just its beginning.
        EXPECT_TRUE(ran.out == engineResult(c.text, settings, RangeKind::All, 1));
    }
}

// --from-line with --to-line selects the lines both select alone: from N to
// M, or to the text's last line when M lies past it.
TEST_F(BatchTest, FromLineWithToLineIsTheRangeBothSelect)
{
    // 300,000 lines. Every third ends in LF without blanks, the others have two blanks before CR
    // LF, so a range that is off by one line leaves a trace at its ends in most places.
    std::string longText;
    for (int i = 1; i <= 300'000; ++i)
        longText += "line " + std::to_string(i) + (i % 3 ? "  \r\n" : "\n");
    const auto blanks = CutRule::blanks();
    // The last line is bounded by the text: "a\r\nb\r\n" with 2 to 100 gives {2, 2} and adds
    // nothing behind the final break, unlike --to-line alone. Starting at 3 in the same text gives
    // {3, 2}, a range that ends before it begins and so holds no line. That case and the one
    // before it also show that the options may come in either order.
    const struct {
        const char* name;
        std::vector<std::string> args;
        Settings settings;
        LineRange lines;  // what the engine is given: the range as the text bounds it
        std::string text;
    } cases[] = {
        {"add to lines 2 to 4",
         {"add", "--head", "> ", "--end", "<br>", "--from-line", "2", "--to-line", "4"},
         AdditionSettings{"> ", "<br>", false, false},
         {2, 4},
         kMixed},
        {"one line",
         {"add", "--end", "E", "--from-line", "3", "--to-line", "3"},
         AdditionSettings{"", "E", false, false},
         {3, 3},
         kMixed},
        {"delete blanks and empty lines 2 to 6",
         {"delete", "--head", "blanks", "--end", "blanks", "--empty-lines", "--from-line", "2", "--to-line", "6"},
         del(blanks, blanks, true),
         {2, 6},
         kMixed},
        {"past the end: to the last line, none added after the final break",
         {"add", "--head", "H", "--to-line", "100", "--from-line", "2"},
         AdditionSettings{"H", "", false, false},
         {2, 2},
         "a\r\nb\r\n"},
        {"starting past the end: nothing",
         {"add", "--head", "H", "--from-line", "3", "--to-line", "5"},
         AdditionSettings{"H", "", false, false},
         {3, 2},
         "a\r\nb\r\n"},
        {"a last line without a break emptied and deleted",
         {"delete", "--head", "blanks", "--empty-lines", "--from-line", "3", "--to-line", "9"},
         del(blanks, std::nullopt, true),
         {3, 5},
         "a\r\n\r\n\r\nb\r\n  "},
        {"across the program's buffers",
         {"delete", "--end", "blanks", "--from-line", "50000", "--to-line", "250000"},
         del(std::nullopt, blanks, false),
         {50000, 250000},
         longText},
    };
    const fs::path file = dir_ / "range.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, c.text);
        std::vector<std::string> args = c.args;
        args.push_back(file.string());
        const Ran ran = runBatch(args, dir_);
        EXPECT_EQ(ran.status, 0) << ran.err;
        // engineResultOn takes the lines as they are; rangeFor, used by engineResult, takes one
        // limit and cannot express both.
        EXPECT_TRUE(readFile(file) == engineResultOn(c.text, c.settings, c.lines));
    }
}

// The file's bytes and time as they were, to show that a preview wrote nothing.
struct Untouched {
    // Taken right after the test has prepared the file, so later changes by the program show
    // against it.
    std::string bytes;
    struct stat st {};
    // The bytes are read before the status is taken. Reading may move the access time, which is
    // why expectSame leaves that one out.
    explicit Untouched(const fs::path& file) : bytes(readFile(file)) { ::stat(file.c_str(), &st); }
    // Equal bytes would not be enough: the inode shows a file that was replaced, and the
    // modification time, down to nanoseconds, one that was written again with the same content.
    void expectSame(const fs::path& file) const
    {
        struct stat now {};
        ::stat(file.c_str(), &now);
        EXPECT_EQ(readFile(file), bytes);
        EXPECT_EQ(now.st_ino, st.st_ino);
        EXPECT_EQ(now.st_mtim.tv_sec, st.st_mtim.tv_sec);
        EXPECT_EQ(now.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    }
};

TEST_F(BatchTest, DiffShowsWhatWouldChangeAndWritesNothing)
{
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string text;
        std::string hunks;  // what follows the two header lines; empty: nothing printed
        // 0 when nothing would change and 1 when something would, as with diff.
        int status;
    } cases[] = {
        {"hunks far apart, changes close together share one",
         {"delete", "--end", "blanks"},
         "1\r\n2 \r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11 \r\n12\r\n13\r\n14 \r\n15",
         "@@ -1,5 +1,5 @@\n 1\n-2 \n+2\n 3\n 4\n 5\n"
         "@@ -8,8 +8,8 @@\n 8\n 9\n 10\n-11 \n+11\n 12\n 13\n-14 \n+14\n 15\n\\ No newline at end of file\n",
         1},
        {"a cut character, a control character, a deleted line",
         {"delete", "--end", "bytes:1", "--empty-lines"},
         "\x95\x5c\x8e\xa6\r\nx\r\nab\tc\x1b\r\nz\r\n",
         "@@ -1,4 +1,2 @@\n-表示\n-x\n-ab\tc\\x1B\n-z\n+表\\x8E\n+ab\tc\n",
         1},
        {"a Windows pair shown as its character, a broken byte as its value",
         {"add", "--end", "。", "--from-line", "2", "--to-line", "2"},
         "a\n\xed\x40\x80\nb\n",
         "@@ -1,3 +1,3 @@\n a\n-纊\\x80\n+纊\\x80。\n b\n",
         1},
        {"a new last line after the final break",
         {"add", "--head", "H", "--end", "E", "--to-line", "3"},
         "a\r\nb\r\n",
         "@@ -1,2 +1,3 @@\n-a\n-b\n+HaE\n+HbE\n+HE\n\\ No newline at end of file\n",
         1},
        {"the last line deleted",
         {"delete", "--end", "blanks", "--empty-lines"},
         "a\r\n \t",
         "@@ -1,2 +1 @@\n a\n- \t\n\\ No newline at end of file\n",
         1},
        {"into an empty file",
         {"add", "--head", "H", "--to-line", "1"},
         "",
         "@@ -0,0 +1 @@\n+H\n\\ No newline at end of file\n",
         1},
        {"nothing to change", {"add", "--head", "P", "--skip-present"}, "Pa\r\nPb", "", 0},
    };
    const fs::path file = dir_ / "diff me.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, c.text);
        // Made after the file is written; taken earlier, it would hold the state of the case
        // before.
        const Untouched before(file);
        std::vector<std::string> args = c.args;
        for (const std::string& a : {std::string("--diff"), std::string("--diff-format=readable"), file.string()})
            args.push_back(a);
        const Ran ran = runBatch(args, dir_);
        EXPECT_EQ(ran.status, c.status) << ran.err;
        // A preview that succeeds says nothing on standard error, even with status 1.
        EXPECT_EQ(ran.err, "");
        // Without a change not even the two header lines are printed.
        const std::string want =
            c.hunks.empty() ? "" : "--- a/" + file.string() + "\n+++ b/" + file.string() + "\n" + c.hunks;
        EXPECT_EQ(ran.out, want);
        before.expectSame(file);
        EXPECT_EQ(workFilesIn(dir_), std::vector<std::string>{});
    }
}

TEST_F(BatchTest, DiffOfManyInputsInOrderWithTheWorstStatus)
{
    const fs::path one = dir_ / "one.txt", same = dir_ / "same.txt", missing = dir_ / "missing.txt",
                   input = dir_ / "input.txt";
    writeFile(one, "a\n");
    writeFile(same, "Pa\n");
    writeFile(input, "b");
    // Four inputs: one with a change, one without, standard input, and one that is missing. The
    // output holds the first and the third in that order and nothing for the second; the missing
    // file makes the status 2, which outweighs the 1 of the differences.
    const Ran ran = runBatch({"add", "--head", "P", "--skip-present", "--diff", "--diff-format", "readable",
                              one.string(), same.string(), "-", missing.string()},
                             dir_, input);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(
        ran.out,
        "--- a/" + one.string() + "\n+++ b/" + one.string() +
            "\n@@ -1 +1 @@\n-a\n+Pa\n"
            "--- a/-\n+++ b/-\n@@ -1 +1 @@\n-b\n\\ No newline at end of file\n+Pb\n\\ No newline at end of file\n");
    EXPECT_NE(ran.err.find(missing.string() + ": 読み込めません（ファイルがありません）"), std::string::npos)
        << ran.err;
    EXPECT_EQ(readFile(one), "a\n");

    // Lines split across the program's reads keep their numbers.
    std::string text, hunks;
    for (int i = 1; i <= 200'000; ++i)
        text += "line " + std::to_string(i) + (i % 40'000 ? "\r\n" : " \r\n");
    for (int k = 40'000; k <= 200'000; k += 40'000) {
        hunks += "@@ -" + std::to_string(k - 3) + "," + std::to_string(k == 200'000 ? 4 : 7) + " +" +
                 std::to_string(k - 3) + "," + std::to_string(k == 200'000 ? 4 : 7) + " @@\n";
        for (int i = k - 3; i < k; ++i)
            hunks += " line " + std::to_string(i) + "\n";
        hunks += "-line " + std::to_string(k) + " \n+line " + std::to_string(k) + "\n";
        // The second condition stops the context at the end of the text, in step with the 4 in the
        // header.
        for (int i = k + 1; i <= k + 3 && i <= 200'000; ++i)
            hunks += " line " + std::to_string(i) + "\n";
    }
    const fs::path big = dir_ / "big.txt";
    writeFile(big, text);
    const Ran long_ = runBatch({"delete", "--end", "blanks", "--diff", "--diff-format=readable", big.string()}, dir_);
    EXPECT_EQ(long_.status, 1) << long_.err;
    EXPECT_TRUE(long_.out == "--- a/" + big.string() + "\n+++ b/" + big.string() + "\n" + hunks);
}

// Applies a unified diff of plain ASCII lines (LF breaks) to text, checking
// every context and removed line against it: an independent reader of --diff.
std::string applyDiff(const std::string& text, const std::string& diff)
{
    // A line together with whether it ends in LF, as a diff treats "z" and "z\n" as different
    // lines.
    struct Line {
        std::string content;
        bool broken;  // ends with LF
    };
    std::vector<Line> old, out;
    // Text after the last LF becomes a line that is not broken. A text that ends in LF gives no
    // empty line behind it: "a\n" is one line, "a\nz" two.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t nl = text.find('\n', pos);
        old.push_back({text.substr(pos, (nl == std::string::npos ? text.size() : nl) - pos), nl != std::string::npos});
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    std::vector<std::string> rows;
    // Takes for granted that every row ends in LF, the marker for a missing break included.
    for (std::size_t pos = 0; pos < diff.size();) {
        const std::size_t nl = diff.find('\n', pos);
        rows.push_back(diff.substr(pos, nl - pos));
        pos = nl + 1;
    }
    // Counted from 0, while the headers of the hunks count from 1.
    std::size_t next = 0;  // the next old line to copy
    // Starts behind the two rows that name the files.
    for (std::size_t r = 2; r < rows.size(); ++r) {
        const std::string& row = rows[r];
        if (row.rfind("@@ -", 0) == 0) {
            // stol stops at the first character that is no digit, so "8,8 +8,8 @@" gives 8.
            long first = std::stol(row.substr(4));
            const std::size_t comma = row.find(',');
            const std::size_t plus = row.find(" +");
            // A comma before the plus is the count of the old side. Where the count is left out,
            // as in "-1 +1 @@", the first comma lies behind the plus or is missing, and nothing
            // has to be corrected. For "-0,0" first becomes 1, and the loop below copies nothing.
            if (comma < plus && std::stol(row.substr(comma + 1)) == 0)
                ++first;  // "-N,0" names the line before
            while (next + 1 < static_cast<std::size_t>(first))
                out.push_back(old.at(next++));
        } else if (row == "\\ No newline at end of file") {
            // The marker speaks of the row above it. After a removed row that is a line of the old
            // text, which is not in out; after a context or an added row it is the line appended
            // last.
            if (rows[r - 1][0] != '-')
                out.back().broken = false;
        } else if (row[0] == ' ' || row[0] == '-') {
            // The old line has to be what the diff claims, or the hunk stands at the wrong place.
            // at() throws when the diff goes past the end of the old text.
            EXPECT_EQ(old.at(next).content, row.substr(1)) << "line " << next + 1;
            if (row[0] == ' ')
                out.push_back(old.at(next));
            ++next;
        } else if (row[0] == '+') {
            // Taken as ending in LF until a marker row says otherwise.
            out.push_back({row.substr(1), true});
        } else {
            ADD_FAILURE() << "a row of no diff: " << row;
        }
    }
    // What lies behind the last hunk is unchanged and is copied as it is.
    while (next < old.size())
        out.push_back(old[next++]);
    std::string result;
    for (const auto& l : out)
        result += l.content + (l.broken ? "\n" : "");
    return result;
}

TEST_F(BatchTest, DiffAppliedGivesWhatTheRewriteWrites)
{
    std::mt19937 random(19);
    // Short pieces, some empty or blank alone, so that small texts often hold empty lines, lines
    // that become empty, and lines that do not change.
    const char* const pieces[] = {"", " ", "a", "a ", "  b", "c\t"};
    const std::vector<std::vector<std::string>> commands = {
        {"delete", "--end", "blanks", "--empty-lines"},
        {"delete", "--empty-lines"},
        {"delete", "--head", "bytes:1"},
        {"add", "--head", "H", "--skip-empty"},
        {"add", "--end", "E", "--skip-present"},
    };
    const fs::path file = dir_ / "random.txt";
    for (int round = 0; round < 40; ++round) {
        std::string text;
        // May be 0; with no last line added either, the text is empty, which the preview has to
        // stand as well.
        const int lines = static_cast<int>(random() % 40);
        for (int i = 0; i < lines; ++i)
            text += std::string(pieces[random() % 6]) + "\n";
        if (random() % 2)
            text += "z";
        std::vector<std::string> args = commands[random() % commands.size()];
        // Half of the rounds get a range. Its end is its start plus 0 to 29, since a range that
        // ends before it starts would be refused. It may lie wholly or partly behind the text.
        if (random() % 2) {
            const long from = 1 + static_cast<long>(random() % 30);
            for (const std::string& a : {std::string("--from-line"), std::to_string(from), std::string("--to-line"),
                                         std::to_string(from + static_cast<long>(random() % 30))})
                args.push_back(a);
        }
        SCOPED_TRACE(::testing::PrintToString(args) + " on " + ::testing::PrintToString(text));
        writeFile(file, text);
        // Copied before the file name is appended to args, so that --diff stands before the name
        // in one and the rewrite is the same command without it.
        std::vector<std::string> preview = args;
        preview.push_back("--diff");
        preview.push_back(file.string());
        // The preview has to come first: it must see the text that the rewrite changes.
        const Ran diff = runBatch(preview, dir_);
        args.push_back(file.string());
        const Ran rewrite = runBatch(args, dir_);
        ASSERT_EQ(rewrite.status, 0) << rewrite.err;
        const std::string result = readFile(file);
        // What the preview says and what the rewrite did are compared in three ways: the status,
        // whether something was printed, and the printed diff applied to the old text.
        EXPECT_EQ(diff.status, result == text ? 0 : 1) << diff.err;
        EXPECT_EQ(diff.out.empty(), result == text);
        if (!diff.out.empty()) {
            EXPECT_EQ(applyDiff(text, diff.out), result) << diff.out;
        }
    }
}

TEST_F(BatchTest, BackupKeepsTheOldBytesOwnerModeAndTimes)
{
    // The two rows cover both ways of writing, a file replaced by a new one and one with a second
    // name that is written in place, and both forms of the option, with the suffix "~" by default
    // or one of its own.
    const struct {
        const char* name;
        std::string option;
        std::string suffix;
        bool hardLinked;  // rewritten in place: the old bytes come from the writer's copy
    } cases[] = {
        {"default suffix, file replaced", "--backup", "~", false},
        {"own suffix, hard-linked file rewritten in place", "--backup=.orig", ".orig", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_ / "backup", file = folder / "原稿 1.txt",
                       backup = folder / ("原稿 1.txt" + c.suffix);
        fs::remove_all(folder);
        fs::create_directory(folder);
        writeFile(file, "a\r\n\x95\x5c\n");
        // An older backup has to give way; neither a refusal nor an addition to it would pass the
        // check of its bytes.
        writeFile(backup, "an older backup, to be replaced\n");
        if (c.hardLinked)
            fs::create_hard_link(file, folder / "other name.txt");
        // 0604 is a mode no usual umask produces, so the backup can have it only by taking it from
        // the file.
        ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
        // The first entry is the access time, the second the modification time, both long past.
        // The access time is the older one, so on a mount with relatime the first read would renew
        // it; the backup has to hold the one from before.
        const struct timespec times[2] = {{1'500'000'000, 250}, {1'600'000'000, 500}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        struct stat old {};
        ::stat(file.c_str(), &old);

        const Ran ran = runBatch({"add", "--head", "> ", c.option, file.string()}, dir_);
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(readFile(file), "> a\r\n> \x95\x5c\n");
        struct stat kept {};  // before the backup is read, which may touch its access time
        // ASSERT, because without a backup the values in kept would mean nothing.
        ASSERT_EQ(::stat(backup.c_str(), &kept), 0);
        EXPECT_EQ(readFile(backup), "a\r\n\x95\x5c\n");
        // Mode, owner, group and times are those of the file before the run, not of the moment at
        // which the backup was made.
        EXPECT_EQ(kept.st_mode & 07777, 0604u);
        EXPECT_EQ(kept.st_uid, old.st_uid);
        EXPECT_EQ(kept.st_gid, old.st_gid);
        EXPECT_EQ(kept.st_mtim.tv_sec, 1'600'000'000);
        EXPECT_EQ(kept.st_mtim.tv_nsec, 500);
        EXPECT_EQ(kept.st_atim.tv_sec, 1'500'000'000);
        // Had the old file merely been given the backup's name, the inode would be the same; for
        // the hard-linked file the new bytes would then be in the backup as well.
        EXPECT_NE(kept.st_ino, old.st_ino) << "a copy, not another name of the file";
        if (c.hardLinked) {
            EXPECT_EQ(readFile(folder / "other name.txt"), "> a\r\n> \x95\x5c\n");
        }
        EXPECT_EQ(workFilesIn(folder), std::vector<std::string>{});
    }
}

TEST_F(BatchTest, NoBackupWithoutAChangeAndNoChangeWithoutABackup)
{
    const fs::path file = dir_ / "f.txt", backup = dir_ / "f.txt~";
    // Every line already begins with P, so --skip-present leaves nothing to do and no backup is
    // due.
    writeFile(file, "Pa\r\n");
    EXPECT_EQ(runBatch({"add", "--head", "P", "--skip-present", "--backup", file.string()}, dir_).status, 0);
    EXPECT_FALSE(fs::exists(backup));

    // A backup that cannot take its name: the file stays as it was.
    fs::create_directory(backup);
    // A folder that is not empty cannot be replaced by renaming a file onto it, so the backup has
    // no way to take this name, even for root.
    writeFile(backup / "inside.txt", "x");
    const Untouched before(file);
    const Ran ran = runBatch({"add", "--head", "> ", "--backup", file.string()}, dir_);
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find(file.string() + ": 元の内容を " + backup.string() + " に残せないので変更しません（"),
              std::string::npos)
        << ran.err;
    // The order is backup first, then rewrite: when the first fails, the file has the same bytes,
    // inode and time as before.
    before.expectSame(file);
    EXPECT_EQ(readFile(backup / "inside.txt"), "x");
    EXPECT_EQ(workFilesIn(dir_), std::vector<std::string>{});
}

TEST_F(BatchTest, FilesFromListsInTheOrderGiven)
{
    const fs::path spaced = dir_ / "with space.txt", japanese = dir_ / "日本語 の名前.txt", first = dir_ / "first.txt",
                   broken = dir_ / "two\nlines.txt", list = dir_ / "list.txt";
    // All four files start the same, so that what a run did to each can be read off its bytes. The
    // one with a line break in its name is not in the first list, where it could not be written as
    // one line.
    for (const auto& f : {spaced, japanese, first, broken})
        writeFile(f, "a\r\n");
    // A CR before the LF, as a list written on Windows has, and an empty line.
    writeFile(list, spaced.string() + "\r\n\n" + japanese.string() + "\n");

    const Ran preview = runBatch(
        {"add", "--head", "> ", "--diff", "--diff-format=readable", first.string(), "--files-from", list.string()},
        dir_);
    EXPECT_EQ(preview.status, 1) << preview.err;
    // Finds where a file's part of the preview begins, which gives the order in which the inputs
    // were taken.
    const auto at = [&](const fs::path& f) { return preview.out.find("--- a/" + f.string() + "\n"); };
    EXPECT_LT(at(first), at(spaced));
    EXPECT_LT(at(spaced), at(japanese));
    // A part that is missing gives npos, the greatest number, and the two comparisons above would
    // hold with it; so the last one is checked to be there.
    EXPECT_NE(at(japanese), std::string::npos) << preview.out;

    // The list stands before the single file this time. The CR at the end of the first name has to
    // be dropped and the empty line skipped, or there would be a message about a missing file and
    // status 1.
    const Ran ran = runBatch({"add", "--head", "> ", "--files-from", list.string(), first.string()}, dir_);
    EXPECT_EQ(ran.status, 0) << ran.err;
    for (const auto& f : {spaced, japanese, first})
        EXPECT_EQ(readFile(f), "> a\r\n") << f;
    EXPECT_EQ(readFile(broken), "a\r\n");

    // NUL-separated from standard input: a name may hold a line break.
    const fs::path nulList = dir_ / "list0";
    // The NUL is added as a string of one character, since the literal "\0" taken as a C string is
    // empty.
    writeFile(nulList, broken.string() + std::string(1, '\0') + spaced.string() + std::string(1, '\0'));
    const Ran nul = runBatch({"add", "--end", "E", "--files-from", "-", "-0"}, dir_, nulList);
    EXPECT_EQ(nul.status, 0) << nul.err;
    EXPECT_EQ(readFile(broken), "aE\r\n");
    // Builds on the run before: "> a" from the first list, then E at the end from this one.
    EXPECT_EQ(readFile(spaced), "> aE\r\n");

    // A list that cannot be read: nothing is done.
    const Ran missing =
        runBatch({"add", "--end", "E", first.string(), "--files-from", (dir_ / "no list").string()}, dir_);
    // first.txt is named on the command line and could be processed, but the list is read before
    // work begins, and a list that fails stops everything with status 2.
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(
        missing.err.find((dir_ / "no list").string() + ": ファイルの一覧を読み込めません（ファイルがありません）"),
        std::string::npos)
        << missing.err;
    EXPECT_EQ(readFile(first), "> a\r\n");
}

// Several inputs at once give what one at a time gives: the same files, the
// same messages in the same order, the same status, whatever finishes first.
TEST_F(BatchTest, JobsAtOnceGiveWhatOneAtATimeGives)
{
    std::mt19937 random(18);
    std::vector<std::string> texts;
    // Forty inputs. Numbers 0, 7, 14, 21, 28 and 35 have 60,000 lines and the others fewer than
    // 50, so with four jobs the short ones overtake.
    for (int i = 0; i < 40; ++i) {
        std::string text;
        // Sizes far apart, so that later inputs often finish first.
        const std::size_t lines = i % 7 == 0 ? 60000 : random() % 50;
        // A line is one character repeated 0 to 11 times, drawn from blanks, letters, a tab and
        // the lead byte 81, which gives the rules on both ends something to cut.
        for (std::size_t k = 0; k < lines; ++k)
            text += std::string(random() % 12, "  ab\t\x81"[random() % 6]) + (k % 3 ? "\r\n" : "\n");
        texts.push_back(text);
    }
    Ran ran[2];
    std::vector<std::string> results[2];
    const char* jobs[2] = {"1", "4"};
    for (int run = 0; run < 2; ++run) {
        // Each run gets its own folder and its own copies, because the files are rewritten.
        const fs::path folder = dir_ / ("j" + std::string(jobs[run]));
        fs::create_directories(folder);
        std::vector<std::string> args = {"delete",  "--head",        "blanks", "--end",
                                         "bytes:2", "--empty-lines", "-j",     jobs[run]};
        // Mixes failures in between: 4, 13, 22 and 31 are read-only, 3, 14, 25 and 36 are UTF-8,
        // and at 6, 19 and 32 a missing name is given instead. The first two groups share no
        // number, so the UTF-8 text is not written into a file just made read-only.
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const fs::path file = folder / ("f" + std::to_string(i) + ".txt");
            writeFile(file, texts[i]);
            if (i % 9 == 4)
                fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                fs::perm_options::remove);  // refused as read-only
            if (i % 11 == 3)
                writeFile(file, "\xE3\x81\x82\xE3\x81\x84\n");  // read as UTF-8
            args.push_back(i % 13 == 6 ? (folder / "missing.txt").string() : file.string());
        }
        ran[run] = runBatch(args, folder);
        for (std::size_t i = 0; i < texts.size(); ++i)
            results[run].push_back(readFile(folder / ("f" + std::to_string(i) + ".txt")));
        // The messages name files in folder j1 or j4. With the folder replaced by DIR, the two
        // texts can be compared. The loop ends because the replacement does not contain the path.
        std::string err = ran[run].err;
        for (std::size_t at; (at = err.find(folder.string())) != std::string::npos;)
            err.replace(at, folder.string().size(), "DIR");
        ran[run].err = err;
    }
    // The read-only and the missing inputs make it 1; the same has to come out with four jobs.
    EXPECT_EQ(ran[0].status, 1);
    EXPECT_EQ(ran[1].status, ran[0].status);
    EXPECT_EQ(ran[1].out, ran[0].out);
    EXPECT_EQ(ran[1].err, ran[0].err);
    EXPECT_NE(ran[0].err.find("missing.txt"), std::string::npos);
    EXPECT_TRUE(results[1] == results[0]);
    // Two equal runs could be wrong alike, so one of the large files is also held against the
    // engine.
    EXPECT_EQ(results[0][0],
              engineResult(texts[0], del(CutRule::blanks(), CutRule::bytes(2), true), RangeKind::All, 1));
}

TEST_F(BatchTest, FoldersNeedRecursiveAndIncludePicksTheFiles)
{
    const fs::path top = dir_ / "top", other = dir_ / "other.txt", outside = dir_ / "outside.txt";
    fs::create_directories(top / "sub");
    // The names differ in depth and ending, so each pattern below picks a different set of them.
    for (const auto& f : {top / "a.txt", top / "b.md", top / "sub" / "c.txt", other, outside})
        writeFile(f, "x\n");
    fs::create_symlink(outside, top / "link.txt");

    // Without --recursive the folder is refused with advice, which gives status 1, and the file
    // named after it is still done.
    const Ran refused = runBatch({"add", "--head", "H", top.string(), other.string()}, dir_);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(
        refused.err.find(top.string() +
                         ": フォルダーなので処理しません（中のファイルを処理するには --recursive を指定して下さい）"),
        std::string::npos)
        << refused.err;
    EXPECT_EQ(readFile(other), "Hx\n");
    EXPECT_EQ(readFile(top / "a.txt"), "x\n");

    const std::string hunk = "@@ -1 +1 @@\n-x\n+Hx\n";
    const auto shown = [&](const fs::path& f) { return "--- a/" + f.string() + "\n+++ b/" + f.string() + "\n" + hunk; };
    // A preview, so the tree is the same for the next run. With no --include just the two .txt
    // files are taken: b.md is left out by its ending, and link.txt, although its ending fits,
    // because it is a link.
    const Ran walked = runBatch({"add", "--head", "H", "--diff", "--recursive", top.string()}, dir_);
    EXPECT_EQ(walked.status, 1) << walked.err;
    EXPECT_EQ(walked.out, shown(top / "a.txt") + shown(top / "sub" / "c.txt"))
        << "name order, *.txt, links not followed";

    // The patterns are alternatives, and they take the place of *.txt: b.md fits the first,
    // sub/c.txt the second, and a.txt, which the default would take, neither. They are held
    // against the name and not the path, as c.* finds a file in a folder below.
    const Ran included =
        runBatch({"add", "--head", "H", "--recursive", "--include", "*.md", "--include", "c.*", top.string()}, dir_);
    EXPECT_EQ(included.status, 0) << included.err;
    EXPECT_EQ(readFile(top / "b.md"), "Hx\n");
    EXPECT_EQ(readFile(top / "sub" / "c.txt"), "Hx\n");
    EXPECT_EQ(readFile(top / "a.txt"), "x\n");
    EXPECT_EQ(readFile(outside), "x\n");
}

TEST_F(BatchTest, NamesOfStandardInputAndOutputActAsTheDash)
{
    // A regular file behind standard input is rewritten in place, nothing printed.
    const fs::path in = dir_ / "in.txt";
    writeFile(in, "x\r\n");
    // Its backup goes beside it, not into /dev.
    const Ran inPlace = runBatch({"add", "--head", "H", "--backup", "/dev/stdin"}, dir_, in);
    EXPECT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_EQ(readFile(in), "Hx\r\n");
    // The backup is called after the file that stands behind /dev/stdin, with the usual "~".
    EXPECT_EQ(readFile(dir_ / "in.txt~"), "x\r\n");
    EXPECT_FALSE(fs::exists("/dev/stdin~"));
    EXPECT_EQ(inPlace.out, "");

    // A pipe is read as "-", and the result goes to standard output.
    for (const std::string name : {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
        SCOPED_TRACE(name);
        // A new pipe for each of the three names, as each run reads its pipe to the end.
        int pipe[2];
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        const pid_t pid = startBatch({"add", "--head", "H", name}, dir_, pipe[0]);
        ::close(pipe[0]);
        // Four bytes, which the pipe takes at once even if the program is not reading yet. Closing
        // the end afterwards gives the program the end of its input.
        ASSERT_EQ(::write(pipe[1], "p\r\nq", 4), 4);
        ::close(pipe[1]);
        const Ran ran = finishBatch(pid, dir_);
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.out, "Hp\r\nHq");
    }

    // -o with the name of standard output writes to it as it is, never replacing the file behind it.
    const fs::path input = dir_ / "input.txt";
    writeFile(input, "y\n");
    // Standard output is stdout.bin, and toStdout.out is read from that name, so the result has to
    // arrive in the very file the test opened for the program.
    const Ran toStdout = runBatch({"add", "--end", "E", "-o", "/dev/stdout", input.string()}, dir_);
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, "yE\n");
    EXPECT_EQ(readFile(input), "y\n");
}

// Runs hemlet-batch with standard input, standard output or both on a
// terminal of their own (a raw pseudo-terminal, so bytes come back as
// written); the rest as runBatch sets it up. What it wrote to the terminal is
// out. A program that waits for the terminal's input is stopped after 20 s.
Ran runBatchOnTerminal(const std::vector<std::string>& args, const fs::path& dir, bool inputTerminal,
                       bool outputTerminal, const fs::path& stdinFile = "/dev/null")
{
    // O_NOCTTY keeps the new terminal from becoming the controlling one of the test program;
    // close-on-exec keeps this side of it out of hemlet-batch.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return {-1, {}, "no pseudo-terminal"};
    // ptsname returns a buffer that a later call may overwrite, so the name is copied before the
    // fork.
    const std::string terminalName = ::ptsname(master);
    const fs::path outFile = dir / "stdout.bin", errFile = dir / "stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Opened in the child alone. The parent keeps just the other side, so the terminal counts
        // as closed as soon as the program is gone.
        const int terminal = ::open(terminalName.c_str(), O_RDWR | O_NOCTTY);
        // Without raw mode the terminal would turn each LF written to it into CR LF, and the
        // expected bytes, CR LF and bare LF alike, could not be told apart.
        termios raw{};
        ::tcgetattr(terminal, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(terminal, TCSANOW, &raw);
        ::dup2(inputTerminal ? terminal : ::open(stdinFile.c_str(), O_RDONLY), 0);
        ::dup2(outputTerminal ? terminal : ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::dup2(::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        execBatch(args);
    }
    // The terminal reads as ended (EIO) once the program has closed it.
    std::string shown;
    // Reads while the program runs and waits for it afterwards; a terminal holds little, and the
    // program would stand still if nobody took its output.
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        // 20,000 ms without a byte, counted anew for each piece of output. A program that asks the
        // terminal for input would otherwise hang the whole test.
        if (::poll(&ready, 1, 20'000) <= 0) {
            ::kill(pid, SIGKILL);
            // Records the failure and leaves the loop, instead of returning, so that the killed
            // program is still waited for.
            ADD_FAILURE() << "hemlet-batch still runs after 20 s: does it wait for the terminal?";
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        // A signal that interrupts the read is not the end of the output.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // When just the input is on the terminal, standard output went to the file as in runBatch and
    // is read from there.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, outputTerminal ? shown : readFile(outFile),
            readFile(errFile)};
}

// As sed and iconv: without a file named, hemlet-batch reads what a pipe or a
// redirection gives it, and writes the result to standard output (or to -o);
// from a terminal it waits for nobody and asks for a file.
TEST_F(BatchTest, StandardInputIsReadWhenNoFileIsNamed)
{
    const fs::path input = dir_ / "input.txt", output = dir_ / "output.txt";
    writeFile(input, "x\r\ny");
    // No name and a regular file as standard input: the result goes to standard output, and the
    // file stays as it was. That is the difference from naming /dev/stdin, which rewrites the file
    // behind it.
    const Ran redirected = runBatch({"add", "--head", "H"}, dir_, input);
    EXPECT_EQ(redirected.status, 0) << redirected.err;
    EXPECT_EQ(redirected.out, "Hx\r\nHy");
    EXPECT_EQ(readFile(input), "x\r\ny");

    // The blank after a goes, the empty line is deleted, and the tab after b goes too, leaving a
    // last line without a break.
    const Ran piped = runBatchPiped({"delete", "--end", "blanks", "--empty-lines"}, dir_, "a \r\n\r\nb\t");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "a\r\nb");

    const Ran toOutput = runBatch({"add", "--end", "E", "-o", output.string()}, dir_, input);
    EXPECT_EQ(toOutput.status, 0) << toOutput.err;
    EXPECT_EQ(readFile(output), "xE\r\nyE");

    const Ran preview = runBatch({"add", "--end", "E", "--diff"}, dir_, input);
    EXPECT_EQ(preview.status, 1) << preview.err;
    // The input is called "-" in the headers. Only the beginning is compared; the CR in the first
    // row shows that these are the bytes of the file.
    EXPECT_EQ(preview.out.rfind("--- a/-\n+++ b/-\n@@ -1,2 +1,2 @@\n-x\r\n", 0), 0u) << preview.out;

    // From a terminal, or with --recursive and nothing to walk, a file is asked for.
    for (const auto& [name, ran] :
         {std::pair{"terminal", runBatchOnTerminal({"add", "--head", "H"}, dir_, true, false)},
          std::pair{"recursive", runBatch({"add", "--head", "H", "--recursive"}, dir_, input)}}) {
        SCOPED_TRACE(name);
        // Status 2, the whole message and an empty output: the command is refused like any other
        // faulty one, without waiting and without writing.
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.err,
                  "hemlet-batch: 処理するファイルを指定して下さい。\n詳しくは hemlet-batch --help を見て下さい。\n");
        EXPECT_EQ(ran.out, "");
    }
}

// getopt_long reads the line: long options may be shortened while they stay
// unambiguous, short ones bundled with a value glued on, and after "--"
// every word is a file, even one named like an option.
TEST_F(BatchTest, OptionsAbbreviatedBundledAndEndedByTwoDashes)
{
    // --hea fits --head alone, while --he would fit --help too and is refused in
    // BadCommandLinesTouchNothing. --to stands for --to-line. In -qj2 the q takes no value, so j
    // follows it with 2 as its own. After "--" the words --all and -o are names of files.
    const struct {
        const char* name;
        std::vector<std::string> args;  // run in dir_, on the file
        std::string file;
        std::string text;
        std::string want;
    } cases[] = {
        {"long options shortened, a value after = or apart",
         {"add", "--hea", "> ", "--end=<", "--skip-e", "--to", "2"},
         "notes.txt",
         "a\r\n\r\nb\r\nc",
         "> a<\r\n\r\nb\r\nc"},
        {"short options bundled, a count glued on",
         {"delete", "--end", "blanks", "-qj2"},
         "notes.txt",
         "a \r\n",
         "a\r\n"},
        {"the same option after a file", {"delete", "--emp"}, "notes.txt", "a\r\n\r\n", "a\r\n"},
        {"a file named like an option after --", {"add", "--head", "H", "--"}, "--all", "a\n", "Ha\n"},
        {"a file named like a short option after --", {"add", "--head", "H", "--"}, "-o", "a\n", "Ha\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir_ / c.file, c.text);
        std::vector<std::string> args = c.args;
        // A relative name, since a path with a folder in front would not look like an option and
        // the cases after "--" would prove nothing.
        args.push_back(c.file);
        // Turns "delete --emp notes.txt" into "delete notes.txt --emp". The case is found by the
        // beginning of its name, so that text cannot be changed here alone.
        if (std::string(c.name).rfind("the same option after", 0) == 0)
            std::swap(args[1], args[2]);  // the file before the option
        // The working directory has to be dir_, where the file was written, for the bare name to
        // be found.
        const Ran ran = runBatch(args, dir_, "/dev/null", Launch{{}, RLIM_INFINITY, dir_});
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(readFile(dir_ / c.file), c.want);
    }
    // Help wherever it stands, shortened too, a mistake before it or none.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"add", "--bogus", "--hel"}, {"--vers"}, {"delete", "-qh"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Ran ran = runBatch(args, dir_);
        EXPECT_EQ(ran.status, 0) << ran.err;
        // --vers asks for the version and the other two for help. The check takes either answer
        // for all three; HelpAndVersion looks at the texts themselves.
        EXPECT_TRUE(ran.out.find("使い方") != std::string::npos || ran.out == "hemlet-batch 1.00\n") << ran.out;
    }
}

// What --diff prints where it is not shown on a terminal is a patch of the
// file's own bytes: applied with patch, it gives what the run writes, CR LF
// breaks, code page 932 or UTF-8 lines, a UTF-8 byte-order mark, control
// bytes, a missing last break and all. On a terminal the same command shows
// the readable preview.
TEST_F(BatchTest, DiffOfTheFilesBytesIsWhatPatchApplies)
{
    // A missing patch program fails the test instead of skipping it, as nothing else here applies
    // a diff with CR LF, control bytes or a byte-order mark.
    ASSERT_EQ(std::system("command -v patch >/dev/null"), 0) << "patch is not installed (tools/setup.sh installs it)";
    std::mt19937 random(26);
    // Beside ordinary text there is a CR inside and at the end of a line, an escape sequence, a
    // lone 80 and double-byte characters: bytes that a diff made for reading would show in another
    // form and patch would then not find.
    const char* const cp932Pieces[] = {
        "", " ", "a", "a ", "  b", "c\t", "\x95\x5c", "\x82\xa0 ", "\r", "\x1b[1m", "\x80", "\x81\x40\x82\xa0", "x\ry"};
    const char* const utf8Pieces[] = {
        "",     " ",    "a",  "  b",    "\xe3\x81\x82 ", "\xe3\x80\x80x\xe3\x80\x80", "\xe8\xa1\xa8",
        "\x80", "x\ry", "\r", "\x1b[1m"};
    // The two lists differ in length, so each kind carries a pointer with a count. The UTF-8
    // pieces are used twice, without and with a byte-order mark.
    const struct {
        const char* encoding;
        const char* mark;
        const char* const* pieces;
        std::size_t count;
    } kinds[] = {{"cp932", "", cp932Pieces, std::size(cp932Pieces)},
                 {"utf-8", "", utf8Pieces, std::size(utf8Pieces)},
                 {"utf-8", "\xEF\xBB\xBF", utf8Pieces, std::size(utf8Pieces)}};
    // CR LF is listed twice and so comes up about two times in three. Mixed breaks in one file are
    // wanted: patch must not settle on one of them.
    const char* const breaks[] = {"\r\n", "\r\n", "\n"};
    const std::vector<std::vector<std::string>> commands = {
        {"delete", "--end", "blanks", "--empty-lines"}, {"delete", "--head", "bytes:1"},
        {"delete", "--end", "string:\xe3\x80\x80"},     {"add", "--head", "\xe3\x83\xbb", "--skip-empty"},
        {"add", "--end", "<br>", "--skip-present"},     {"add", "--head", "> ", "--end", "\xe3\x80\x82"},
    };
    fs::create_directories(dir_ / "work" / "sub");
    // The place changes with every round and the kind goes through three, so all six pairings turn
    // up every six rounds.
    for (int round = 0; round < 45; ++round) {
        // In the working folder (patch as it is) or below it (patch -p1).
        const bool below = round % 2 == 1;
        const auto& kind = kinds[round % std::size(kinds)];
        // The name below has a blank and the bytes 93 FA, which are no UTF-8, so the headers of
        // the diff have to name a file that cannot be written as plain text.
        const std::string name = below ? "sub/memo \x93\xfa.txt" : "memo.txt";
        std::string text = kind.mark;
        const int lines = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < lines; ++i)
            text += std::string(kind.pieces[random() % kind.count]) + breaks[random() % std::size(breaks)];
        if (random() % 2)
            text += "z";
        std::vector<std::string> args = commands[random() % commands.size()];
        // Given outright, because a random text may happen to hold nothing that shows its
        // encoding, and the lone 80 among the UTF-8 pieces would speak against UTF-8.
        args.push_back(std::string("--encoding=") + kind.encoding);
        SCOPED_TRACE(::testing::PrintToString(args) + " on " + ::testing::PrintToString(text));
        const fs::path file = dir_ / "work" / name;
        writeFile(file, text);
        std::vector<std::string> preview = args;
        preview.push_back("--diff");
        preview.push_back(name);
        // Run from the working folder with a relative name, so that the headers read a/NAME and
        // b/NAME in a form patch can find from there.
        const Ran diff = runBatch(preview, dir_, "/dev/null", Launch{{}, RLIM_INFINITY, dir_ / "work"});
        args.push_back(name);
        const Ran rewrite = runBatch(args, dir_, "/dev/null", Launch{{}, RLIM_INFINITY, dir_ / "work"});
        ASSERT_EQ(rewrite.status, 0) << rewrite.err;
        const std::string result = readFile(file);
        ASSERT_EQ(diff.status, result == text ? 0 : 1) << diff.err;
        // Nothing to change, so there is no patch to apply; the status was already checked against
        // the result.
        if (diff.out.empty())
            continue;
        // The rewrite has changed the file, so the old text is put back for patch to start from.
        writeFile(file, text);
        writeFile(dir_ / "p.diff", diff.out);
        // Without -p patch looks for the bare file name, which is enough in the working folder.
        // Below it, -p1 takes off "a/" and keeps sub/. The quotes let paths with blanks through
        // the shell, and patch's own words go to a log that is shown on failure.
        const std::string apply = "cd '" + (dir_ / "work").string() + "' && patch -s" + (below ? " -p1" : "") + " <'" +
                                  (dir_ / "p.diff").string() + "' >'" + (dir_ / "patch.log").string() + "' 2>&1";
        EXPECT_EQ(std::system(apply.c_str()), 0) << readFile(dir_ / "patch.log") << diff.out;
        EXPECT_EQ(readFile(file), result) << diff.out;
    }

    // On a terminal the preview is for reading; with --diff-format=bytes it is the patch there too.
    const fs::path file = dir_ / "shown.txt";
    writeFile(file, "\x95\x5c\r\n");
    // No format is named, so the first run shows what the program chooses by itself on a terminal.
    const std::vector<std::string> args = {"add", "--end", "E", "--diff", file.string()};
    const Ran shown = runBatchOnTerminal(args, dir_, false, true);
    EXPECT_EQ(shown.status, 1) << shown.err;
    // 表, 95 5C in the file, appears as E8 A1 A8 and without its CR. The literal is split before E,
    // which would otherwise be read as part of the hex number.
    EXPECT_NE(shown.out.find("\n-\xe8\xa1\xa8\n+\xe8\xa1\xa8"
                             "E\n"),
              std::string::npos)
        << shown.out;
    std::vector<std::string> forced = args;
    // Position 4 lies between --diff and the file name.
    forced.insert(forced.begin() + 4, "--diff-format=bytes");
    const Ran bytes = runBatchOnTerminal(forced, dir_, false, true);
    // The same terminal, but now the bytes of the file with their CR LF, so the named format wins
    // over the choice made for a terminal.
    EXPECT_NE(bytes.out.find("\n-\x95\x5c\r\n+\x95\x5c"
                             "E\r\n"),
              std::string::npos)
        << bytes.out;
}

TEST_F(BatchTest, SystemErrorsInJapaneseAndNamesShownSafely)
{
    const fs::path plain = dir_ / "plain.txt";
    writeFile(plain, "a\n");
    // A link that points to itself, so following it does not come to an end and the system gives
    // up with an error.
    fs::create_symlink(dir_ / "loop", dir_ / "loop");
    // Three errors that come from the system and not from the file's contents. 300 letters are
    // over the usual limit of 255 for one name, and plain.txt/x asks for a name inside a file.
    const struct {
        const char* name;
        std::string file;
        std::string message;  // after "NAME: "
    } cases[] = {
        {"a loop of links", (dir_ / "loop").string(),
         "読み込めません（シンボリックリンクが多すぎるか、循環しています）"},
        {"a file taken for a folder", (plain / "x").string(), "読み込めません（途中の名前がフォルダーではありません）"},
        {"a name too long", (dir_ / std::string(300, 'n')).string(), "読み込めません（名前が長すぎます）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ran ran = runBatch({"add", "--head", "H", c.file}, dir_);
        EXPECT_EQ(ran.status, 1);
        // The input is named as it was given, followed by the reason in Japanese rather than the
        // system's own wording.
        EXPECT_NE(ran.err.find(c.file + ": " + c.message), std::string::npos) << ran.err;
    }

    // An escape sequence, a C1 control and a byte of no character in names.
    const std::string raw = (dir_ / "red\x1b[31m\xc2\x9b\x9b.txt").string();
    const Ran ran = runBatch({"add", "--head", "H", raw}, dir_);
    EXPECT_EQ(ran.status, 1);
    // ESC is written as \x1B, while the "[31m" after it is plain text and stays. C2 9B is
    // well-formed UTF-8 but stands for a control character, so both its bytes are written as
    // values, as is the lone 9B.
    EXPECT_NE(
        ran.err.find((dir_ / "red").string() + "\\x1B[31m\\xC2\\x9B\\x9B.txt: 読み込めません（ファイルがありません）"),
        std::string::npos)
        << ran.err;
    // Beyond the expected form, the raw escape byte must not occur anywhere in the message, or a
    // file name could colour or control the terminal.
    EXPECT_EQ(ran.err.find('\x1b'), std::string::npos);
}

TEST_F(BatchTest, HelpAndVersion)
{
    const Ran help = runBatch({"--help"}, dir_);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("使い方"), std::string::npos);
    EXPECT_NE(help.out.find("例:"), std::string::npos);
    EXPECT_NE(help.out.find("--encoding cp932"), std::string::npos);
    EXPECT_NE(help.out.find("--encoding utf-8"), std::string::npos);
    // With a line break and two blanks in front, the option has to stand at the start of a line of
    // the list; a mention in the running text does not count. "--backup[=" shows that its value
    // may be left out.
    for (const char* option : {"--head", "--end", "--skip-empty", "--skip-present", "--empty-lines", "--all",
                               "--from-line", "--to-line", "-o", "--quiet", "--diff", "--backup[=", "--files-from",
                               "-0", "--recursive", "--include", "--help", "--version"})
        EXPECT_NE(help.out.find(std::string("\n  ") + option), std::string::npos) << option;
    // A $ example a shell would expand is always in single quotes.
    for (std::size_t at = help.out.find('$'); at != std::string::npos; at = help.out.find('$', at + 1)) {
        // For the first line rfind finds nothing and gives npos, and adding 1 makes that 0, the
        // start of the text.
        const std::size_t lineStart = help.out.rfind('\n', at) + 1;
        // Counts the single quotes between the start of the line and the $. An odd number means
        // that a quote is open there.
        const auto quotes =
            std::count(help.out.begin() + static_cast<long>(lineStart), help.out.begin() + static_cast<long>(at), '\'');
        EXPECT_EQ(quotes % 2, 1) << help.out.substr(lineStart, help.out.find('\n', at) - lineStart);
    }
    const Ran version = runBatch({"--version"}, dir_);
    EXPECT_EQ(version.status, 0);
    // The whole output, line break included, so nothing else may be printed with the version.
    EXPECT_EQ(version.out, "hemlet-batch 1.00\n");
}

}  // namespace
