#include <QApplication>

#include <cstdio>

#include "app/Application.h"
#include "app/CommandLine.h"

int main(int argc, char** argv)
{
    hemlet::CommandLine line = hemlet::splitCommandLine(argc, argv);
    if (const auto text = hemlet::textInsteadOfWindow(line)) {
        std::fputs(text->c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    hemlet::setUpMemory();
    // Placing the history picker under its field needs a window system that
    // lets a program place its windows: take X11 when a display offers it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    int qtArgc = static_cast<int>(line.qtArguments.size());
    line.qtArguments.push_back(nullptr);
    QApplication app(qtArgc, line.qtArguments.data());
    QGuiApplication::setDesktopFileName(QStringLiteral(HEMLET_APP_ID));
    hemlet::setUpApplication(app);
    hemlet::QtUi ui;
    return hemlet::runHemlet(app, ui, line.file);
}
