// Offers a text on the X clipboard as another program would, for the
// end-to-end tests: e2e_clipboard TEXT, with \r, \n, \t, \0 and \\ in TEXT
// standing for those characters. Prints "ready" once the clipboard holds the
// text, and keeps it until another program takes the clipboard or 30 seconds pass.
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

namespace {

QString unescaped(const char* text)
{
    QByteArray bytes;
    for (const char* p = text; *p; ++p) {
        if (*p != '\\' || !p[1]) {
            bytes += *p;
            continue;
        }
        switch (*++p) {
        case 'r': bytes += '\r'; break;
        case 'n': bytes += '\n'; break;
        case 't': bytes += '\t'; break;
        case '0': bytes += '\0'; break;
        default: bytes += *p; break;
        }
    }
    return QString::fromUtf8(bytes);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: e2e_clipboard TEXT\n");
        return 2;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(unescaped(argv[1]));
    std::printf("ready\n");
    std::fflush(stdout);

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [clipboard] {
        if (!clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    watch.start(100);
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    return app.exec();
}
