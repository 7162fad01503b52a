// The history at sizes far past real use, in the real picker (offscreen).
//
//   history_gui_bench startup   a 5,000,000-entry, 50 MB histories.log read at
//                               start-up: CPU time of reading the history and
//                               creating its picker (target under 1 s) and the
//                               memory it adds (target under 4 times the file);
//                               then its save.
//   history_gui_bench picker    one 50 MB entry among short ones: CPU time of
//                               opening and of closing the picker (target under
//                               100 ms each).
//
// Each mode runs in a fresh process, so that its peak memory is its own.
#include <QApplication>
#include <QDir>
#include <QListView>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "common/gui/Ui.h"
#include "history/gui/HistoryUnit.h"
#include "history/gui/InputHistory.h"

namespace {

using hemlet::Answer;

// No box is expected; one would get its default answer and be counted.
class QuietUi : public hemlet::Ui {
public:
    explicit QuietUi(QString folder) : folder_(std::move(folder)) {}
    Answer messageBox(QWidget*, const hemlet::BoxRequest& request) override
    {
        ++boxes;
        std::fprintf(stderr, "history: unexpected box: %s\n", request.text.toUtf8().constData());
        return request.defaultButton;
    }
    std::optional<std::string> fileDialog(QWidget*, const hemlet::FileDialogRequest&) override { return std::nullopt; }
    bool openWithDesktop(QWidget*, const QUrl&) override { return true; }
    QString programFolder() const override { return folder_; }
    int boxes = 0;

private:
    QString folder_;
};

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A field of /proc/self/status in kB (VmRSS, VmHWM).
long statusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::stol(line.substr(n + 1));
    }
    return -1;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void writeFile(const QString& path, const std::string& bytes)
{
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

int startup(const QString& folder)
{
    // 5,000,000 entries of 8 bytes, each with CR LF: 50,000,000 bytes.
    constexpr std::size_t kEntries = 5000000;
    std::string file;
    file.reserve(kEntries * 10);
    char entry[16];
    for (std::size_t i = 0; i < kEntries; ++i) {
        std::snprintf(entry, sizeof entry, "e%07zu\r\n", i);
        file += entry;
    }
    writeFile(folder + QStringLiteral("histories.log"), file);
    const double fileMb = double(file.size()) / 1e6;
    file = std::string();

    QuietUi ui(folder);
    // The history and its picker as start-up makes them.
    struct Started {
        hemlet::InputHistory history;
        std::unique_ptr<hemlet::THistoryForm> picker;
        explicit Started(hemlet::Ui& ui) : history(ui)
        {
            history.LoadHistory();
            picker = std::make_unique<hemlet::THistoryForm>(ui, history.model());
        }
    };
    // Without a history file first: what start-up costs anyway.
    QDir(folder).rename(QStringLiteral("histories.log"), QStringLiteral("kept.log"));
    double t0 = cpuSeconds();
    auto* empty = new Started(ui);
    const double emptyCpu = cpuSeconds() - t0;
    delete empty;
    QDir(folder).rename(QStringLiteral("kept.log"), QStringLiteral("histories.log"));

    const long rssBefore = statusKb("VmRSS");
    t0 = cpuSeconds();
    auto* started = new Started(ui);
    const double cpu = cpuSeconds() - t0;
    const double addedMb = double(statusKb("VmRSS") - rssBefore) / 1000.0;
    const double peakMb = double(statusKb("VmHWM") - rssBefore) / 1000.0;
    hemlet::THistoryForm* picker = started->picker.get();
    const std::size_t count = picker->entries().size();

    // Shown with all its rows: the view lays out rows of one height.
    t0 = cpuSeconds();
    picker->show();
    picker->ListBox->repaint();
    QApplication::processEvents();
    picker->reject();
    QApplication::processEvents();
    const double showCpu = cpuSeconds() - t0;

    t0 = cpuSeconds();
    started->history.SaveHistory();  // read again, merged with this program's list, written
    const double saveCpu = cpuSeconds() - t0;
    // Another program has added an entry meanwhile: the save merges.
    {
        std::ofstream more(QFile::encodeName(folder + QStringLiteral("histories.log")).toStdString(),
                           std::ios::binary | std::ios::app);
        more << "other\r\n";
    }
    t0 = cpuSeconds();
    // Saved once more and gone, as at the program's end.
    started->history.SaveHistory();
    delete started;
    const double exitCpu = cpuSeconds() - t0;

    std::printf(
        "history: start-up with %zu entries, %.1f MB: %.0f ms CPU for the history "
        "(%.0f ms reading it and creating the picker, %.0f ms of it without a history) "
        "[target < 1000 ms: %s]\n",
        count, fileMb, (cpu - emptyCpu) * 1000, cpu * 1000, emptyCpu * 1000,
        verdict(cpu - emptyCpu < 1.0 && count == kEntries));
    std::printf(
        "history: memory added by the history: %.0f MB after start-up, %.0f MB at the peak while reading "
        "(%.1f and %.1f times the file) [target < %.0f MB after start-up: %s]\n",
        addedMb, peakMb, addedMb / fileMb, peakMb / fileMb, 4 * fileMb, verdict(addedMb < 4 * fileMb));
    std::printf("history: the picker with these entries opened and closed: %.0f ms CPU\n", showCpu * 1000);
    std::printf(
        "history: saving it, the file as read: %.0f ms CPU; at the end, after another program "
        "added an entry (merged): %.0f ms CPU\n",
        saveCpu * 1000, exitCpu * 1000);
    return ui.boxes == 0 ? 0 : 1;
}

int picker(const QString& folder)
{
    QuietUi ui(folder);
    hemlet::HistoryModel list;
    hemlet::THistoryForm form(ui, list);
    const std::string huge(50000000, 'x');
    form.setEntries({"short", huge, "gjpqy"});

    double t0 = cpuSeconds();
    form.show();
    form.ListBox->repaint();
    QApplication::processEvents();
    const double openCpu = cpuSeconds() - t0;
    // Shown again with the huge entry selected and scrolled to: its row is painted.
    form.ListBox->setCurrentIndex(form.model()->index(1));
    form.ListBox->repaint();
    QApplication::processEvents();
    form.ListBox->setCurrentIndex(QModelIndex());
    form.ListBox->clearSelection();

    t0 = cpuSeconds();
    form.reject();
    QApplication::processEvents();
    const double closeCpu = cpuSeconds() - t0;
    form.setEntries({});

    std::printf(
        "history: picker with a 50 MB entry: opening %.1f ms CPU [target < 100 ms: %s], "
        "closing %.1f ms CPU [target < 100 ms: %s]\n",
        openCpu * 1000, verdict(openCpu < 0.1), closeCpu * 1000, verdict(closeCpu < 0.1));
    return ui.boxes == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/");
    if (mode == QStringLiteral("startup"))
        return startup(folder);
    if (mode == QStringLiteral("picker"))
        return picker(folder);
    std::fprintf(stderr, "usage: history_gui_bench startup|picker\n");
    return 2;
}
