// A text whose UTF-8 passes 2 GiB, in the real main window (offscreen): loaded
// from a file, an addition run over every line, saved; the status bar's figures
// checked after each step, and the saved file's size and ends checked.
//
// The file's lines are bytes that form no character (0x80, 4 bytes of UTF-8 each
// in the editor), so 600 MB of code page 932 become about 2.3 GB of UTF-8.
//
// Usage: large_gui_bench [FOLDER]   (the file is written there and removed after)
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Application.h"
#include "app/MainUnit.h"
#include "common/gui/TextEditor.h"

using namespace hemlet;

namespace {

// Must be a multiple of 10,000, since writeFile writes whole blocks of that many lines and a
// remainder would be missing from the file. At 234 bytes of UTF-8 a line the editor holds
// 2,340,000,000 bytes, above the 2,147,483,648 of 2 GiB.
constexpr long kLines = 10'000'000;
constexpr int kLineBytes = 58;  // then CR LF: 60 bytes a line, 234 of UTF-8

// Answers every box and dialog at once, so the window can run with nobody at the screen.
class YesUi : public Ui {
public:
    Answer messageBox(QWidget*, const BoxRequest& request) override
    {
        // A box that is not a question is reported on stderr, but it is still answered and does
        // not count as a failure.
        if (request.icon != BoxIcon::Question)
            std::fprintf(stderr, "unexpected box: %s\n", request.text.toStdString().c_str());
        return request.buttons == BoxButtons::Ok ? Answer::Ok : Answer::Yes;
    }
    std::optional<std::string> fileDialog(QWidget*, const FileDialogRequest&) override { return std::nullopt; }
    bool openWithDesktop(QWidget*, const QUrl&) override { return true; }
    QString programFolder() const override { return folder; }
    QString folder;
};

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The high-water mark of the whole process, which Linux gives in KiB. It never falls, so each
// figure printed includes the peaks of the steps before it.
double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Builds one block of 10,000 lines (600,000 bytes) and writes it 1,000 times, so the whole text is
// never in memory here and does not raise the peak.
bool writeFile(const std::string& path)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const std::string line = std::string(kLineBytes, '\x80') + "\r\n";
    std::string block;
    for (int i = 0; i < 10'000; ++i)
        block += line;
    bool written = true;
    for (long i = 0; i < kLines / 10'000; ++i)
        written = written && std::fwrite(block.data(), 1, block.size(), out) == block.size();
    // fclose comes first so that the file is closed even after a failed write, and so that an
    // error while flushing the last buffered bytes counts too.
    return std::fclose(out) == 0 && written;
}

// Reads `length` bytes of a file at `offset`.
std::string bytesAt(const std::string& path, long offset, std::size_t length)
{
    std::string bytes(length, '\0');
    FILE* in = std::fopen(path.c_str(), "rb");
    // A negative offset counts from the end of the file: -62 with length 62 gives the last 62
    // bytes.
    if (!in || std::fseek(in, offset, offset < 0 ? SEEK_END : SEEK_SET) != 0)
        return {};
    // Cut to what was really read, so a file that is too short compares unequal.
    bytes.resize(std::fread(bytes.data(), 1, length, in));
    std::fclose(in);
    return bytes;
}

int failures = 0;

// Counts a wrong figure and goes on, so one run shows all of them; main turns the count into the
// exit code.
void check(bool ok, const char* what, const QString& seen)
{
    std::printf("  %-44s %s  (%s)\n", what, ok ? "ok" : "WRONG", seen.toStdString().c_str());
    failures += ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    setUpMemory();
    const std::string folderPath = argc > 1 ? argv[1] : "/tmp";
    const std::string path = folderPath + "/hemlet-large-bench-" + std::to_string(getpid()) + ".txt";
    const std::string saved = path + ".saved";
    if (!writeFile(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 2;
    }
    const long fileBytes = kLines * (kLineBytes + 2);

    // Set before QApplication is built, which picks its platform then. A value already in the
    // environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir programFolder;
    YesUi ui;
    ui.folder = programFolder.path() + QLatin1Char('/');
    TMainForm form(ui);
    form.show();
    QApplication::processEvents();
    using Sci = QsciScintillaBase;

    std::printf("large: %ld lines, %.1f MB of code page 932\n", kLines, fileBytes / 1e6);
    double t = now();
    form.LoadDocument(QString::fromStdString(path));
    // Inside the timed span, so the pending paint and status refresh count as part of the load.
    QApplication::processEvents();
    const std::size_t utf8Bytes = form.MainEdit->utf8().size();
    std::printf("  load     %7.1f s   %.2f GiB of UTF-8 in the editor   peak %.0f MB\n", now() - t,
                utf8Bytes / double(1 << 30), peakMb());
    check(utf8Bytes > (std::size_t(2) << 30), "the editor holds more than 2 GiB", QString::number(utf8Bytes));
    check(form.StatusPanels[1]->text() == QStringLiteral("全%1行 %2文字").arg(kLines).arg(fileBytes),
          "text figures after the load", form.StatusPanels[1]->text());
    // The caret on the last line, past 2 GiB: its line and column.
    const long lastStart =
        form.MainEdit->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(kLines - 1));
    // Ten characters of 4 bytes each into the line, so the caret stands at column 11, counted from
    // 1.
    form.MainEdit->SendScintilla(Sci::SCI_GOTOPOS, lastStart + 4L * 10);
    QApplication::processEvents();
    check(form.StatusPanels[0]->text() == QStringLiteral("%1行 11桁").arg(kLines), "caret figures past 2 GiB",
          form.StatusPanels[0]->text());

    form.EditAddLeft->setText(QStringLiteral("> "));
    form.cbAddLeft->setChecked(true);
    form.EditAddRight->clear();
    form.rbAddAll->setChecked(true);
    t = now();
    form.ActionDoAddsExecute(form.ActionDoAdds);
    QApplication::processEvents();
    std::printf("  run      %7.1f s   peak %.0f MB\n", now() - t, peakMb());
    // Two bytes more on each line: 600,000,000 becomes 620,000,000.
    check(form.StatusPanels[1]->text() == QStringLiteral("全%1行 %2文字").arg(kLines).arg(fileBytes + 2 * kLines),
          "text figures after the run", form.StatusPanels[1]->text());
    check(form.StatusPanels[0]->text() == QStringLiteral("%1行 1桁").arg(kLines), "caret figures after the run",
          form.StatusPanels[0]->text());

    t = now();
    const bool written = form.WriteDocument(QString::fromStdString(saved));
    std::printf("  save     %7.1f s   peak %.0f MB\n", now() - t, peakMb());
    struct stat info {};
    // -1 stands for a failed save or stat and can match no expected size.
    const long savedBytes = written && stat(saved.c_str(), &info) == 0 ? long(info.st_size) : -1;
    check(savedBytes == fileBytes + 2 * kLines, "saved size", QString::number(savedBytes));
    const std::string line = "> " + std::string(kLineBytes, '\x80') + "\r\n";
    check(bytesAt(saved, 0, line.size()) == line && bytesAt(saved, -long(line.size()), line.size()) == line,
          "first and last saved lines", QString());

    form.setModified(false);
    std::remove(path.c_str());
    std::remove(saved.c_str());
    // peakMb counts in units of 1024 * 1024 bytes, so it is turned back into bytes before the
    // division by the file size.
    std::printf("  peak memory %.0f MB, %.2fx the file; %s\n", peakMb(), peakMb() * 1024 * 1024 / fileBytes,
                failures == 0 ? "all figures right" : "FIGURES WRONG");
    return failures == 0 ? 0 : 1;
}
