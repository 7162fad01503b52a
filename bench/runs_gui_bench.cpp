// What a person does in the real main window (offscreen), each time in a
// fresh process: a corpus opened (text shown, status refreshed), one run over
// the whole text, and the text saved under another name. The workloads are
// additions of 2 bytes ("> "), of '・' and '。' and of a 20-byte end, and
// deletions of the blanks at both ends, without and with the empty lines; the
// corpora are the ones given (bench/run gives the realistic corpus, the short
// and the long records, and the realistic corpus as a UTF-8 document).
//
// Every figure is CPU time set against a reference measured beside it: the
// load and the run against `iconv -t UTF-8` of the same file just before the
// process, the load also against its floor (a bare editor of the window's
// kind, notifications and undo off, taking the text already decoded, in a
// process of its own just before), the save against `iconv -f UTF-8 -t CP932` of the same text just
// after. Memory is read from /proc/self/status: the peak (VmHWM) over the load,
// the run and the save against the file's size, and the resident memory
// (VmRSS) once the run and once the save have ended against what it was after
// the load. Each figure is shown as min, median and max over the rounds; the
// times are judged on the median, memory on the max; the verdict of a target
// is its worst workload on any corpus. When hemlet-batch is named, the saved
// file must equal what hemlet-batch makes of the same file.
//
// Usage: runs_gui_bench [--rounds N] [--batch HEMLET_BATCH] [--utf-8] NAME=FILE ...
//   --utf-8 makes the corpus after it a UTF-8 document: its references are
//   iconv from and to UTF-8, and only the workloads with ASCII strings run on it.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "app/MainUnit.h"
#include "common/core/file_access.h"
#include "common/gui/TextEditor.h"
#include "processing/gui/ProgressUnit.h"
#include "text/cp932.h"

using namespace hemlet;

namespace {

// The targets of issue 27, each a ratio to the reference beside it.
constexpr double kLoadTarget = 0.9;        // times iconv
constexpr double kLoadFloorTarget = 1.25;  // times the floor
constexpr double kRunTarget = 0.8;         // times iconv
constexpr double kSaveTarget = 0.5;        // times iconv -f UTF-8 -t CP932
constexpr double kPeakTarget = 3.0;        // times the file
constexpr double kResidentTarget = 1.2;    // times the resident memory after the load

// ---- The workloads ----------------------------------------------------------

struct Workload {
    const char* name;
    bool addition;
    const char* head;  // UTF-8; an empty string leaves the side off
    const char* end;
    bool emptyLines;  // deletion: the empty lines too
    bool ascii;       // the same bytes in code page 932 and UTF-8: run on UTF-8 documents too
};

// clang-format off
const Workload kWorkloads[] = {
    {"addition \"> \"",            true,  "> ",  "",                     false, true},
    {"addition '・' + '。'",       true,  "・",  "。",                   false, false},
    {"addition of 20 bytes",      true,  "",    " <!-- checked OK -->", false, true},
    {"deletion, blanks",          false, "",    "",                     false, true},
    {"deletion, blanks + empty",  false, "",    "",                     true,  true},
};
// clang-format on

// What hemlet-batch does with the workload, for the check of the saved file.
std::vector<std::string> batchArguments(const Workload& w)
{
    std::vector<std::string> args;
    if (w.addition) {
        args = {"add"};
        if (*w.head)
            args.insert(args.end(), {"--head", w.head});
        if (*w.end)
            args.insert(args.end(), {"--end", w.end});
    } else {
        args = {"delete", "--head", "blanks", "--end", "blanks"};
        if (w.emptyLines)
            args.push_back("--empty-lines");
    }
    return args;
}

// ---- Measuring ---------------------------------------------------------------

// Answers Yes to every question (a UTF-8 document's warning among them) and
// OK to every notice, saying what a notice said; the save dialog names saveTo.
class YesUi : public Ui {
public:
    Answer messageBox(QWidget*, const BoxRequest& request) override
    {
        if (request.buttons != BoxButtons::Ok)
            return Answer::Yes;
        std::fprintf(stderr, "unexpected box: %s\n", request.text.toStdString().c_str());
        return Answer::Ok;
    }
    std::optional<std::string> fileDialog(QWidget*, const FileDialogRequest&) override { return saveTo; }
    bool openWithDesktop(QWidget*, const QUrl&) override { return true; }
    QString programFolder() const override { return folder; }
    QString folder;
    std::string saveTo;
};

struct Times {
    double wall = 0;  // seconds
    double cpu = 0;   // user + system seconds
};

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

template <class F>
Times measure(F&& f)
{
    const double wall = now();
    const double cpu = cpuSeconds(RUSAGE_SELF);
    f();
    return {now() - wall, cpuSeconds(RUSAGE_SELF) - cpu};
}

// A figure of /proc/self/status in bytes ("VmHWM", "VmRSS").
double statusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::atof(line.c_str() + n + 1) * 1024.0;
    return 0;
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "runs_gui_bench: %s\n", what.c_str());
    std::exit(2);
}

std::string readFile(const std::string& path)
{
    std::optional<std::string> bytes = files::readWhole(path);
    if (!bytes)
        fail("cannot read " + path);
    return std::move(*bytes);
}

void settle() { QApplication::processEvents(); }

void setUpOffscreen()
{
    setUpMemory();  // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// What one process measured of a workload.
struct Measured {
    Times load, run, save;
    double peakLoaded = 0, peak = 0;                                // VmHWM after the load, after the save
    double residentLoaded = 0, residentRun = 0, residentSaved = 0;  // VmRSS
    long lines = 0;
    bool changed = false;  // the run changed the text
};

// The child: the file loaded, the workload run, the text saved to saveTo.
int measureOnce(int argc, char** argv, const Workload& w, const std::string& path, const std::string& saveTo)
{
    setUpOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir folder;
    YesUi ui;
    ui.folder = folder.path() + QLatin1Char('/');
    ui.saveTo = saveTo;
    TMainForm form(ui);
    TProgressForm progress(ui);
    form.useProgressDialog(&progress);
    form.show();
    settle();

    Measured m;
    m.load = measure([&] {
        form.LoadDocument(path);
        settle();  // painted, status shown
    });
    m.peakLoaded = statusBytes("VmHWM");
    m.residentLoaded = statusBytes("VmRSS");
    m.lines = form.MainEdit->lineCountOfText();
    const std::size_t sizeBefore = form.MainEdit->utf8().size();
    if (w.addition) {
        form.EditAddLeft->setText(QString::fromUtf8(w.head));
        form.cbAddLeft->setChecked(*w.head != '\0');
        form.EditAddRight->setText(QString::fromUtf8(w.end));
        form.cbAddRight->setChecked(*w.end != '\0');
        form.rbAddAll->setChecked(true);
        m.run = measure([&] {
            form.ActionDoAddsExecute(form.ActionDoAdds);
            settle();
        });
    } else {
        form.cbDelLeft->setChecked(true);
        form.rbDelSpaceLeft->setChecked(true);
        form.cbDelRight->setChecked(true);
        form.rbDelSpaceRight->setChecked(true);
        form.cbDelEmptyLine->setChecked(w.emptyLines);
        form.rbDelAll->setChecked(true);
        m.run = measure([&] {
            form.ActionDoDelsExecute(form.ActionDoDels);
            settle();
        });
    }
    m.changed = form.MainEdit->utf8().size() != sizeBefore;
    m.residentRun = statusBytes("VmRSS");
    m.save = measure([&] {
        form.ActionSaveAsExecute(form.ActionSaveAs);
        settle();
    });
    m.peak = statusBytes("VmHWM");
    m.residentSaved = statusBytes("VmRSS");
    std::printf("%f %f %f %f %f %f %f %f %f %f %f %ld %d\n", m.load.cpu, m.load.wall, m.run.cpu, m.run.wall, m.save.cpu,
                m.save.wall, m.peakLoaded, m.peak, m.residentLoaded, m.residentRun, m.residentSaved, m.lines,
                m.changed && form.SaveSucceeded ? 1 : 0);
    form.useProgressDialog(nullptr);
    form.setModified(false);
    return 0;
}

// The child of the floor: an editor of the window's kind (TextEditor: the same
// document options, font and representations, at the size the window gives
// it), its notifications and undo off, given the text already decoded in one
// call, then painted: what a load costs without decoding and counting.
int floorOnce(int argc, char** argv, const std::string& path, bool utf8Document)
{
    setUpOffscreen();
    QApplication app(argc, argv);
    QSize size;
    {
        YesUi ui;
        TMainForm form(ui);
        form.show();
        settle();
        size = form.MainEdit->size();
    }
    TextEditor editor;
    editor.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
    editor.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0L);
    editor.resize(size);
    editor.show();
    settle();
    // The text as the window's codec decodes it, or a UTF-8 document's own bytes.
    const std::string bytes = readFile(path);
    std::string text;
    if (utf8Document)
        text = bytes;
    else
        cp932::appendUtf8(bytes, text);
    const Times floor = measure([&] {
        editor.SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(text.size() + 2));
        editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());
        settle();
    });
    std::printf("%f %f\n", floor.cpu, floor.wall);
    return 0;
}

// ---- The parent: references, children, figures --------------------------------

// Runs a program with its standard output to outPath; its CPU time (user + system).
Times runProgram(const std::vector<std::string>& args, const std::string& outPath)
{
    const double wall = now();
    const double cpu = cpuSeconds(RUSAGE_CHILDREN);
    std::fflush(nullptr);  // or the child writes what this process has not yet
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(outPath.c_str(), "w", stdout))
            _exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(args[0] + " failed on " + args.back());
    return {now() - wall, cpuSeconds(RUSAGE_CHILDREN) - cpu};
}

Times iconv(const char* from, const char* to, const std::string& in, const std::string& out)
{
    return runProgram({"iconv", "-f", from, "-t", to, in}, out);
}

// Runs this program again with args and reads count numbers from what it prints.
std::vector<double> child(const char* self, const std::vector<std::string>& args, int count)
{
    std::string command = std::string("'") + self + "'";
    for (const std::string& a : args)
        command += " '" + a + "'";
    std::fflush(nullptr);
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        fail("cannot start " + command);
    std::vector<double> values;
    double v = 0;
    while (int(values.size()) < count && std::fscanf(out, "%lf", &v) == 1)
        values.push_back(v);
    if (pclose(out) != 0 || int(values.size()) != count)
        fail("the measurement failed: " + command);
    return values;
}

bool sameFiles(const std::string& a, const std::string& b)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("cmp", "cmp", "-s", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Corpus {
    std::string name;
    std::string path;
    bool utf8 = false;
    double bytes = 0;
    long lines = 0;
};

// min, median and max of some figures.
struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

// The worst figure of each target over every workload and corpus.
struct Worst {
    const char* target;
    double limit;
    double value = 0;
    std::string where;
};

struct Report {
    std::vector<Worst> worst = {
        {"load <= 0.9x iconv", kLoadTarget, 0, {}},
        {"load <= 1.25x its floor", kLoadFloorTarget, 0, {}},
        {"run <= 0.8x iconv", kRunTarget, 0, {}},
        {"save <= 0.5x iconv of the saved text", kSaveTarget, 0, {}},
        {"peak memory <= 3.0x the file", kPeakTarget, 0, {}},
        {"resident after a run <= 1.2x after the load", kResidentTarget, 0, {}},
        {"resident after the save <= 1.2x after the load", kResidentTarget, 0, {}},
    };
    bool wrong = false;

    // Prints a figure's line and keeps it for the summary when it is its target's worst.
    void figure(std::size_t target, const std::string& where, const char* what, const std::string& absolute,
                const Spread& s, const char* against, bool judgeMax)
    {
        Worst& w = worst[target];
        const double judged = judgeMax ? s.max : s.median;
        std::printf("    %-11s %-14s %5.2f %5.2f %5.2f x %-22s <= %4.2f  %s\n", what, absolute.c_str(), s.min, s.median,
                    s.max, against, w.limit, judged <= w.limit ? "met" : "MISSED");
        if (w.where.empty() || judged > w.value) {
            w.value = judged;
            w.where = where;
        }
    }
};

std::string seconds(const std::vector<double>& v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", spreadOf(v).median);
    return text;
}

std::string megabytes(const std::vector<double>& v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", spreadOf(v).max / 1e6);
    return text;
}

void measureWorkload(const char* self, const Corpus& c, const Workload& w, int rounds, const std::string& batch,
                     const std::string& scratch, Report& report, std::vector<double>& loadRatios,
                     std::vector<double>& floorRatios, std::vector<double>& loadCpu, std::vector<double>& floorCpu)
{
    const std::string saved = scratch + "/saved.txt", expected = scratch + "/expected.txt";
    const std::string savedUtf8 = scratch + "/saved.utf8", sink = scratch + "/iconv.out";
    if (!batch.empty()) {
        std::vector<std::string> args = {batch};
        for (const std::string& a : batchArguments(w))
            args.push_back(a);
        if (c.utf8)
            args.insert(args.end(), {"--encoding", "utf-8"});
        args.insert(args.end(), {"--quiet", "-o", expected, c.path});
        runProgram(args, "/dev/null");
    }
    const char* fromFile = c.utf8 ? "UTF-8" : "CP932";
    std::vector<double> run, save, peak, residentRun, residentSave, runCpu, saveCpu, peakBytes, runBytes, savedBytes;
    bool same = true, changed = true;
    for (int round = 0; round < rounds; ++round) {
        const Times iconvLoad = iconv(fromFile, "UTF-8", c.path, "/dev/null");
        const std::vector<double> f = child(self, {"--floor", c.utf8 ? "utf-8" : "cp932", c.path}, 2);
        const std::vector<double> m = child(self, {"--measure", std::to_string(&w - kWorkloads), c.path, saved}, 13);
        // The saved text in UTF-8 once, for the reference of every round's save.
        if (round == 0) {
            if (c.utf8)
                runProgram({"cp", saved, savedUtf8}, "/dev/null");
            else
                iconv("CP932", "UTF-8", saved, savedUtf8);
        }
        const Times iconvSave = iconv("UTF-8", c.utf8 ? "UTF-8" : "CP932", savedUtf8, sink);
        loadCpu.push_back(m[0]);
        floorCpu.push_back(f[0]);
        loadRatios.push_back(m[0] / iconvLoad.cpu);
        floorRatios.push_back(m[0] / f[0]);
        runCpu.push_back(m[2]);
        run.push_back(m[2] / iconvLoad.cpu);
        saveCpu.push_back(m[4]);
        save.push_back(m[4] / iconvSave.cpu);
        peakBytes.push_back(m[7]);
        peak.push_back(m[7] / c.bytes);
        runBytes.push_back(m[9]);
        savedBytes.push_back(m[10]);
        residentRun.push_back(m[9] / m[8]);
        residentSave.push_back(m[10] / m[8]);
        changed = changed && m[12] != 0;
        same = same && (batch.empty() || sameFiles(saved, expected));
    }
    std::remove(saved.c_str());
    std::remove(expected.c_str());
    std::remove(savedUtf8.c_str());
    std::remove(sink.c_str());

    const std::string where = c.name + ", " + w.name;
    std::printf("  %s%s\n", w.name,
                !changed        ? "  WRONG RESULT: the run changed nothing or the save failed"
                : !same         ? "  WRONG RESULT: the saved file differs from hemlet-batch's"
                : batch.empty() ? ""
                                : "  (saved file = hemlet-batch's)");
    report.wrong = report.wrong || !changed || !same;
    const char* saveRef = c.utf8 ? "iconv UTF-8 to UTF-8" : "iconv UTF-8 to CP932";
    report.figure(2, where, "run", seconds(runCpu), spreadOf(run), "iconv", false);
    report.figure(3, where, "save", seconds(saveCpu), spreadOf(save), saveRef, false);
    report.figure(4, where, "peak", megabytes(peakBytes), spreadOf(peak), "the file", true);
    report.figure(5, where, "rss, run", megabytes(runBytes), spreadOf(residentRun), "rss after the load", true);
    report.figure(6, where, "rss, saved", megabytes(savedBytes), spreadOf(residentSave), "rss after the load", true);
}

int compare(const char* self, const std::vector<Corpus>& corpora, int rounds, const std::string& batch)
{
    char scratchTemplate[] = "/dev/shm/hemlet-runs-gui-bench.XXXXXX";
    const char* scratch = access("/dev/shm", W_OK) == 0 ? mkdtemp(scratchTemplate) : nullptr;
    char tmpTemplate[] = "/tmp/hemlet-runs-gui-bench.XXXXXX";
    if (!scratch)
        scratch = mkdtemp(tmpTemplate);
    if (!scratch)
        fail("no folder for the saved files");
    std::printf(
        "runs_gui: CPU time, each process fresh; min median max of %d rounds, each figure over its\n"
        "  reference beside it: iconv of the same file just before (load, run), a bare editor taking the\n"
        "  decoded text just before (the load's floor), iconv of the saved text just after (save);\n"
        "  peak VmHWM over the file, VmRSS after the run and the save over VmRSS after the load.\n"
        "  Times judged on the median, memory on the max.%s\n",
        rounds, rounds < 5 ? "  FEWER THAN 5 ROUNDS: no verdict holds" : "");
    Report report;
    for (const Corpus& c : corpora) {
        std::printf("== %s: %s, %ld lines, %.1f MB, %s\n", c.name.c_str(), c.path.c_str(), c.lines, c.bytes / 1e6,
                    c.utf8 ? "a UTF-8 document" : "code page 932");
        std::vector<double> loadRatios, floorRatios, loadCpu, floorCpu;
        for (const Workload& w : kWorkloads)
            if (!c.utf8 || w.ascii)
                measureWorkload(self, c, w, rounds, batch, scratch, report, loadRatios, floorRatios, loadCpu, floorCpu);
        std::printf("  load, in every process above\n");
        report.figure(0, c.name + ", load", "load", seconds(loadCpu), spreadOf(loadRatios),
                      c.utf8 ? "iconv UTF-8 to UTF-8" : "iconv CP932 to UTF-8", false);
        report.figure(1, c.name + ", load", "floor", seconds(floorCpu), spreadOf(floorRatios), "the floor (load/floor)",
                      false);
    }
    rmdir(scratch);

    std::printf("== runs_gui: each target's worst workload (medians of times, maxima of memory)\n");
    bool allMet = !report.wrong;
    for (const Worst& w : report.worst) {
        const bool met = w.value <= w.limit;
        allMet = allMet && met;
        std::printf("  %-48s %5.2fx  %-6s  %s\n", w.target, w.value, met ? "met" : "MISSED", w.where.c_str());
    }
    if (report.wrong)
        std::printf("  WRONG RESULT: see above\n");
    return allMet && rounds >= 5 ? 0 : 1;
}

long countLines(const std::string& path)
{
    const std::string bytes = readFile(path);
    return long(std::count(bytes.begin(), bytes.end(), '\n')) + (bytes.empty() || bytes.back() == '\n' ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--measure") == 0)
        return measureOnce(argc, argv, kWorkloads[std::atoi(argv[2]) % std::size(kWorkloads)], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "--floor") == 0)
        return floorOnce(argc, argv, argv[3], std::strcmp(argv[2], "utf-8") == 0);

    int rounds = 5;
    std::string batch;
    std::vector<Corpus> corpora;
    bool utf8 = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--batch" && i + 1 < argc) {
            batch = argv[++i];
        } else if (arg == "--utf-8") {
            utf8 = true;
        } else {
            const std::size_t eq = arg.find('=');
            Corpus c;
            c.name = eq == std::string::npos ? arg : arg.substr(0, eq);
            c.path = eq == std::string::npos ? arg : arg.substr(eq + 1);
            c.utf8 = std::exchange(utf8, false);
            struct stat info {};
            if (stat(c.path.c_str(), &info) != 0)
                fail("cannot read " + c.path);
            c.bytes = double(info.st_size);
            c.lines = countLines(c.path);
            corpora.push_back(c);
        }
    }
    if (corpora.empty()) {
        std::fprintf(stderr, "usage: runs_gui_bench [--rounds N] [--batch HEMLET_BATCH] [--utf-8] NAME=FILE ...\n");
        return 2;
    }
    return compare(argv[0], corpora, rounds, batch);
}
