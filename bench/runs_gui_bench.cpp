// The runs end to end in the real main window, offscreen, each in a fresh
// process as a person opens a file and runs: the corpus opened (text shown,
// status refreshed), then an addition run over the whole text, or a deletion
// run of blanks at both ends and of the empty lines, in normal mode until the
// text is back in the editor; five of each. Each is set against an
// `iconv -f CP932 -t UTF-8` of the same file run just before it, in CPU time,
// and the median ratio is the verdict; peak memory of loading and running
// against the file size.
//
// Usage: runs_gui_bench [file]   (without a file: the 1,000,000-line corpus)
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/Application.h"
#include "app/MainUnit.h"
#include "common/gui/TextEditor.h"
#include "corpus.h"
#include "processing/gui/ProgressUnit.h"

using namespace hemlet;

namespace {

constexpr double kLoadTarget = 1.3;    // times iconv
constexpr double kRunTarget = 1.0;     // times iconv, for each run
constexpr double kMemoryTarget = 3.5;  // times the file size, peak resident memory
constexpr int kRounds = 5;

// Answers Yes to every question and OK to every notice.
class YesUi : public Ui {
public:
    Answer messageBox(QWidget*, const BoxRequest& request) override
    {
        if (request.buttons == BoxButtons::Ok)
            return Answer::Ok;
        if (request.icon != BoxIcon::Question)
            std::fprintf(stderr, "unexpected box: %s\n", request.text.toStdString().c_str());
        return Answer::Yes;
    }
    std::optional<std::string> fileDialog(QWidget*, const FileDialogRequest&) override { return std::nullopt; }
    bool openWithDesktop(QWidget*, const QUrl&) override { return true; }
    QString programFolder() const override { return folder; }
    QString folder;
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

// iconv over the file, the median of five runs; the outputs go nowhere.
Times iconvTimes(const std::string& path, int times)
{
    std::vector<Times> runs;
    for (int i = 0; i < times; ++i) {
        const double wall = now();
        const double cpu = cpuSeconds(RUSAGE_CHILDREN);
        const pid_t pid = fork();
        if (pid == 0) {
            std::freopen("/dev/null", "w", stdout);
            execlp("iconv", "iconv", "-f", "CP932", "-t", "UTF-8", path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "iconv failed on %s\n", path.c_str());
            std::exit(2);
        }
        runs.push_back({now() - wall, cpuSeconds(RUSAGE_CHILDREN) - cpu});
    }
    const auto median = [&runs](double Times::*field) {
        std::vector<double> v;
        for (const Times& t : runs)
            v.push_back(t.*field);
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    return {median(&Times::wall), median(&Times::cpu)};
}

// Writes the corpus from a child process, so that building it leaves no trace
// in this process's peak memory.
bool writeCorpus(const std::string& path)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string corpus = hemlet::bench::makeCorpus(1'000'000);
        if (corpus.empty())
            _exit(3);
        FILE* out = std::fopen(path.c_str(), "wb");
        const bool written = out && std::fwrite(corpus.data(), 1, corpus.size(), out) == corpus.size();
        _exit(out && std::fclose(out) == 0 && written ? 0 : 4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool met(double value, double target) { return value <= target; }

// One measurement in a fresh process, as a person opens a file and runs:
// the corpus loaded, then the run of the given kind. Prints the load's and the
// run's times, the peak memory after the load and at the end, and whether the
// run changed the text as asked.
int measureOnce(int argc, char** argv, const std::string& kind, const std::string& path)
{
    setUpMemory();  // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    YesUi ui;
    ui.folder = folder.path() + QLatin1Char('/');
    TMainForm form(ui);
    TProgressForm progress(ui);
    form.useProgressDialog(&progress);
    form.show();
    QApplication::processEvents();

    const Times load = measure([&] {
        form.LoadDocument(QString::fromStdString(path));
        QApplication::processEvents();  // painted, status shown
    });
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double loadPeak = double(usage.ru_maxrss) * 1024.0;
    const long lines = form.MainEdit->lineCountOfText();
    const std::size_t sizeBefore = form.MainEdit->utf8().size();
    Times run;
    bool correct = false;
    if (kind == "addition") {
        form.EditAddLeft->setText(QStringLiteral("> "));
        form.cbAddLeft->setChecked(true);
        form.cbAddRight->setChecked(false);
        form.rbAddAll->setChecked(true);
        run = measure([&] { form.ActionDoAddsExecute(form.ActionDoAdds); });
        const std::string_view after = form.MainEdit->utf8();
        correct = after.size() == sizeBefore + 2 * std::size_t(lines) && after.substr(0, 2) == "> ";
    } else {
        form.cbDelLeft->setChecked(true);
        form.rbDelSpaceLeft->setChecked(true);
        form.cbDelRight->setChecked(true);
        form.rbDelSpaceRight->setChecked(true);
        form.cbDelEmptyLine->setChecked(true);
        form.rbDelAll->setChecked(true);
        run = measure([&] { form.ActionDoDelsExecute(form.ActionDoDels); });
        correct = form.MainEdit->lineCountOfText() < lines && form.MainEdit->utf8().size() < sizeBefore;
    }
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%f %f %f %f %f %f %ld %d\n", load.cpu, load.wall, run.cpu, run.wall, loadPeak,
                double(usage.ru_maxrss) * 1024.0, lines, correct ? 1 : 0);
    form.useProgressDialog(nullptr);
    form.setModified(false);
    return 0;
}

struct Measured {
    Times load, run;
    double loadPeak = 0, peak = 0;
    long lines = 0;
    bool correct = false;
};

bool measureInChild(const char* self, const std::string& kind, const std::string& path, Measured& m)
{
    const std::string command = std::string("'") + self + "' --measure " + kind + " '" + path + "'";
    FILE* child = popen(command.c_str(), "r");
    if (!child)
        return false;
    int correct = 0;
    const int read = std::fscanf(child, "%lf %lf %lf %lf %lf %lf %ld %d", &m.load.cpu, &m.load.wall, &m.run.cpu,
                                 &m.run.wall, &m.loadPeak, &m.peak, &m.lines, &correct);
    m.correct = correct != 0;
    return pclose(child) == 0 && read == 8;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--measure")
        return measureOnce(argc, argv, argv[2], argv[3]);
    std::string path;
    std::string ownCorpus;
    if (argc > 1) {
        path = argv[1];
    } else {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        ownCorpus = std::string(dir) + "/hemlet-runs-gui-bench-" + std::to_string(getpid()) + ".txt";
        if (!writeCorpus(ownCorpus)) {
            std::fprintf(stderr, "the corpus could not be made\n");
            return 2;
        }
        path = ownCorpus;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 2;
    }
    const double fileBytes = double(info.st_size);

    // Each measurement beside an iconv of its own, just before it: these
    // machines change speed over seconds, and a ratio of neighbours follows.
    struct Paired {
        Times ours, iconv;
        double ratio() const { return ours.cpu / iconv.cpu; }
    };
    std::vector<Paired> loads, additions, deletions;
    double loadPeak = 0, runPeak = 0;
    bool correct = true;
    long lines = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (const char* kind : {"addition", "deletion"}) {
            const Times iconv = iconvTimes(path, 1);
            Measured m;
            if (!measureInChild(argv[0], kind, path, m)) {
                std::fprintf(stderr, "the %s measurement failed\n", kind);
                return 2;
            }
            loads.push_back({m.load, iconv});
            (std::string(kind) == "addition" ? additions : deletions).push_back({m.run, iconv});
            loadPeak = std::max(loadPeak, m.loadPeak);
            runPeak = std::max(runPeak, m.peak);
            correct = correct && m.correct;
            lines = m.lines;
        }
    }
    if (!ownCorpus.empty())
        std::remove(ownCorpus.c_str());

    const auto median = [](std::vector<Paired> runs) {
        std::sort(runs.begin(), runs.end(), [](const Paired& a, const Paired& b) { return a.ratio() < b.ratio(); });
        return runs[runs.size() / 2];
    };
    std::printf(
        "runs_gui: %ld lines, %.1f MB%s; CPU time, each in a fresh process beside an iconv of the same file\n"
        "  just before it; the median ratio of %d pairs\n",
        lines, fileBytes / 1e6, ownCorpus.empty() ? " (given file)" : "", kRounds);
    bool allMet = true;
    const auto line = [&](const char* name, const Paired& p, double target) {
        const double ratio = p.ratio();
        allMet = allMet && met(ratio, target);
        std::printf("  %-27s %7.3f s cpu (iconv %5.3f s)  %5.2fx iconv  target <= %.1fx  %s\n", name, p.ours.cpu,
                    p.iconv.cpu, ratio, target, met(ratio, target) ? "met" : "MISSED");
    };
    line("load", median(loads), kLoadTarget);
    line("addition run, whole text", median(additions), kRunTarget);
    line("deletion run, blanks+empty", median(deletions), kRunTarget);
    std::printf("  peak memory, loaded         %7.1f MB  %5.2fx the file\n", loadPeak / 1e6, loadPeak / fileBytes);
    const double memoryRatio = runPeak / fileBytes;
    allMet = allMet && met(memoryRatio, kMemoryTarget);
    std::printf("  peak memory, load and run   %7.1f MB  %5.2fx the file  target <= %.1fx  %s\n", runPeak / 1e6,
                memoryRatio, kMemoryTarget, met(memoryRatio, kMemoryTarget) ? "met" : "MISSED");
    if (!correct)
        std::printf("  WRONG RESULT: a run did not change the text as asked\n");
    return correct && allMet ? 0 : 1;
}
