// Times the way of a large document through the file layer and the editor:
// read, into the editor, back out as code page 932 (CR LF and LF texts), written.
#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/core/file_access.h"
#include "common/core/file_writer.h"
#include "common/gui/TextEditor.h"

namespace {

std::string makeText(std::size_t lines, const char* lineBreak)
{
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        // Code page 932 bytes: double-byte hiragana here, then single-byte half-width katakana and
        // double-byte kanji below, so both character widths get converted.
        text += "\x82\xa0\x82\xa2\x82\xa4 line ";
        text += std::to_string(i);
        text += " \xb1\xb2\xb3 \x88\x9f\x8c\x8e text of a usual length, ASCII mostly";
        text += lineBreak;
    }
    return text;
}

// Wall-clock time, so waiting for the disk counts too. What f produces must leave through its
// captures.
template <class F>
double millis(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication, which picks its platform plugin when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("big.txt")).toStdString();
    constexpr std::size_t kLines = 300000;

    for (const char* lineBreak : {"\r\n", "\n"}) {
        const std::string text = makeText(kLines, lineBreak);
        // Untimed: it only puts the file in place for the timed read.
        hemlet::files::writeWhole(path, text);
        hemlet::TextEditor editor;
        std::string read, out;
        const double tRead = millis([&] { read = *hemlet::files::readWhole(path); });
        const double tSet = millis([&] { editor.setBytes(read); });
        // Fills out, which the timed write below then puts over the same file.
        const double tBytes = millis([&] { editor.encodeText(out); });
        const double tWrite = millis([&] { hemlet::files::writeWhole(path, out); });
        std::printf(
            "%s text, %zu lines, %.1f MB: read %.0f ms, into editor %.0f ms, bytes() %.0f ms, "
            "safe write %.0f ms\n",
            lineBreak[0] == '\r' ? "CR LF" : "LF", kLines, text.size() / 1e6, tRead, tSet, tBytes, tWrite);
    }
    return 0;
}
