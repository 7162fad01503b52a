// The time of a typed character with its status refresh, in the 1,000,000-line
// corpus and in a ten-line text: typing in a long text must feel like typing in
// a short one (target: the ratio at most 2). Then a typed character at the end
// of a single line of 32 KB and of 1 MB (target under 50 ms).
//
// Each keystroke is a key event sent to the editor followed by one pass of the
// event loop, which paints the editor; the paint raises the editor's update
// notification and so the status refresh, as in the running program.
//
// Then the same with accessibility active, as when a screen reader listens:
// Qt then sends the editor's events (text inserted and removed, caret moved),
// and the stand-in reader reads the line at the caret on every move, as
// screen readers do.
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/MainUnit.h"
#include "common/gui/TextEditor.h"
#include "corpus.h"
#include "text/cp932.h"

namespace {

using hemlet::Answer;
using Sci = QsciScintillaBase;
using Clock = std::chrono::steady_clock;

// Nothing in this benchmark asks anything; a box would get its default answer.
class QuietUi : public hemlet::Ui {
public:
    Answer messageBox(QWidget*, const hemlet::BoxRequest& request) override { return request.defaultButton; }
    std::optional<std::string> fileDialog(QWidget*, const hemlet::FileDialogRequest&) override { return std::nullopt; }
    bool openWithDesktop(QWidget*, const QUrl&) override { return true; }
    QString programFolder() const override { return QStringLiteral("/nonexistent-hemlet-folder/"); }
};

// Stands in for the corpus while its generator is not there: lines of mixed
// ASCII and double-byte text, about 75 bytes each, CR LF breaks.
std::string standInText(std::size_t lines)
{
    static const char* const pieces[] = {"Hemlet ",
                                         "\x82\xa0\x82\xa2\x82\xa4 ",
                                         "\x83\x4a\x83\x5e\x83\x4a\x83\x69 ",
                                         "\x8a\xbf\x8e\x9a ",
                                         "\x95\x5c\x83\x5c ",
                                         "\x81\x40",
                                         "\xb1\xb2\xb3 ",
                                         "\t"};
    std::string text;
    text.reserve(lines * 78);
    std::uint64_t state = 932;
    for (std::size_t i = 0; i < lines; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::size_t count = (state >> 33) % 18;
        for (std::size_t k = 0; k < count; ++k)
            text += pieces[(state >> (k % 24 + 8)) % std::size(pieces)];
        text += "\r\n";
    }
    return text;
}

void sendKey(QWidget* to, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

struct Figures {
    double typeMs;     // a typed character, its paint and its status refresh
    double deleteMs;   // the same for a Backspace
    double refreshUs;  // the selection-change handler alone
};

Figures measure(hemlet::TMainForm& form, const std::string& text, int rounds)
{
    hemlet::TextEditor* edit = form.MainEdit;
    edit->setBytes(text);
    // The caret at the end of a line in the middle of the text.
    const long lines = edit->SendScintilla(Sci::SCI_GETLINECOUNT);
    edit->SendScintilla(Sci::SCI_GOTOPOS,
                        static_cast<unsigned long>(edit->SendScintilla(Sci::SCI_GETLINEENDPOSITION, lines / 2UL)));
    QApplication::processEvents();
    // The first edit moves the editor's buffer gap to the caret once; not timed.
    for (int i = 0; i < 20; ++i) {
        sendKey(edit, Qt::Key_X, QStringLiteral("x"));
        QApplication::processEvents();
    }

    std::vector<double> typed, deleted, refresh;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        sendKey(edit, Qt::Key_X, QStringLiteral("x"));
        QApplication::processEvents();
        const auto t1 = Clock::now();
        typed.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        sendKey(edit, Qt::Key_Backspace, QString());
        QApplication::processEvents();
        const auto t1 = Clock::now();
        deleted.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        form.MainEditSelectionChange(edit);
        const auto t1 = Clock::now();
        refresh.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    return {median(typed), median(deleted), median(refresh)};
}

// A typed character at the end of one line of `length` bytes (words of
// letters, a double-byte character now and then), the only line of the text.
// Its pieces do not repeat, as in a real text: the editor's cache of measured
// pieces would otherwise make it look fast.
double longLineTypeMs(hemlet::TMainForm& form, std::size_t length, int rounds)
{
    std::string line;
    line.reserve(length);
    std::uint64_t state = 932;
    while (line.size() + 2 <= length) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const unsigned pick = unsigned(state >> 40) % 40;
        if (pick < 26)
            line += char('a' + pick);
        else if (pick < 32)
            line += ' ';
        else
            line += "\x82\xa0";
    }
    hemlet::TextEditor* edit = form.MainEdit;
    edit->setBytes(line);
    edit->SendScintilla(Sci::SCI_DOCUMENTEND);
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i) {
        sendKey(edit, Qt::Key_X, QStringLiteral("x"));
        QApplication::processEvents();
    }
    std::vector<double> typed;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        sendKey(edit, Qt::Key_X, QStringLiteral("x"));
        QApplication::processEvents();
        typed.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return median(typed);
}

Figures better(const Figures& a, const Figures& b)
{
    return {std::min(a.typeMs, b.typeMs), std::min(a.deleteMs, b.deleteMs), std::min(a.refreshUs, b.refreshUs)};
}

// What the stand-in screen reader heard: events, and characters of the lines read.
long heardEvents = 0;
long readCharacters = 0;
long lastLength = 0;

void standInReader(QAccessibleEvent* event)
{
    ++heardEvents;
    if (event->type() != QAccessible::TextCaretMoved)
        return;
    QAccessibleInterface* accessible = event->accessibleInterface();
    QAccessibleTextInterface* text = accessible ? accessible->textInterface() : nullptr;
    if (!text)
        return;
    int start = 0, end = 0;
    const int caret = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
    readCharacters += text->textAtOffset(caret, QAccessible::LineBoundary, &start, &end).size();
    lastLength = text->characterCount();  // readers ask for the length as well
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Keystrokes per measurement (the median of them is shown), and whether to
    // measure with accessibility active (it needs a platform that has
    // accessibility, such as xcb with an accessibility bus: offscreen has none).
    int rounds = 300;
    bool accessible = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--accessible")
            accessible = true;
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    if (accessible) {
        // Active as with a screen reader: the platform's bridge turns on once
        // the accessibility bus answers (bench/sections/typing.sh starts one);
        // the stand-in reader then hears the events instead of the bridge.
        QAccessible::installUpdateHandler(standInReader);
        QElapsedTimer waited;
        waited.start();
        while (!QAccessible::isActive() && waited.elapsed() < 10000) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
        if (!QAccessible::isActive()) {
            std::printf("typing: accessibility active: not measured, accessibility did not turn on (%s platform)\n",
                        qPrintable(QGuiApplication::platformName()));
            return 0;
        }
    }

    std::string big = hemlet::bench::makeCorpus(1'000'000);
    const bool standIn = big.empty();
    if (standIn)
        big = standInText(1'000'000);
    std::string small;
    for (int i = 0; i < 10; ++i)
        small += "\x82\xb1\x82\xea\x82\xcd line " + std::to_string(i + 1) + "\r\n";

    QuietUi ui;
    hemlet::TMainForm form(ui);
    form.resize(800, 600);
    form.show();
    QApplication::processEvents();

    // Two passes over each text, alternating, and the better of each: a
    // shared machine's noise should not decide the ratio.
    Figures shortText = measure(form, small, rounds);
    Figures longText = measure(form, big, rounds);
    shortText = better(shortText, measure(form, small, rounds));
    longText = better(longText, measure(form, big, rounds));
    const double ratio = longText.typeMs / shortText.typeMs;

    // What one refresh would cost if it counted the whole text again.
    const auto t0 = Clock::now();
    const std::size_t recount = hemlet::cp932::byteLength(form.MainEdit->utf8());
    const double recountMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();

    const char* const mode = accessible ? "typing: accessibility active: " : "typing: ";
    std::printf("%s%s text of %.1f MB on the %s platform\n", mode,
                standIn ? "stand-in 1,000,000-line" : "1,000,000-line corpus", big.size() / 1e6,
                qPrintable(QGuiApplication::platformName()));
    std::printf(
        "%styped character with status refresh: %.3f ms in 10 lines, %.3f ms in 1,000,000 lines, "
        "ratio %.2f (target at most 2: %s)\n",
        mode, shortText.typeMs, longText.typeMs, ratio, ratio <= 2.0 ? "met" : "missed");
    std::printf("%sBackspace with status refresh: %.3f ms in 10 lines, %.3f ms in 1,000,000 lines, ratio %.2f\n", mode,
                shortText.deleteMs, longText.deleteMs, longText.deleteMs / shortText.deleteMs);
    std::printf(
        "%sstatus refresh alone: %.1f us in 10 lines, %.1f us in 1,000,000 lines "
        "(a full recount of %zu bytes would take %.1f ms)\n",
        mode, shortText.refreshUs, longText.refreshUs, recount, recountMs);
    if (accessible)
        std::printf(
            "%sthe stand-in reader heard %ld events and read %ld characters of lines at the caret "
            "(text length at the last %ld)\n",
            mode, heardEvents, readCharacters, lastLength);
    std::printf("%smedians of %d keystrokes each, the better of two passes\n", mode, rounds);

    // Few keystrokes: each one in a long line may take most of a second.
    const int longRounds = std::min(rounds, 15);
    for (const std::size_t length : {std::size_t(32) << 10, std::size_t(1) << 20}) {
        const double ms = longLineTypeMs(form, length, longRounds);
        if (length == std::size_t(1) << 20)
            std::printf(
                "typing: typed character at the end of a single line of 1 MB: %.1f ms (target under 50 ms: %s; "
                "when missed, the window shows its long-line notice)\n",
                ms, ms < 50.0 ? "met" : "missed");
        else
            std::printf("typing: typed character at the end of a single line of %zu KB: %.1f ms\n", length >> 10, ms);
    }

    form.setModified(false);
    return 0;
}
