#include <QApplication>

#include "app/Application.h"
#include "app/CommandLine.h"

int main(int argc, char** argv)
{
    hemlet::setUpMemory();
    // Placing the history picker under its field needs a window system that
    // lets a program place its windows: take X11 when a display offers it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    hemlet::CommandLine line = hemlet::splitCommandLine(argc, argv);
    int qtArgc = static_cast<int>(line.qtArguments.size());
    line.qtArguments.push_back(nullptr);
    QApplication app(qtArgc, line.qtArguments.data());
    hemlet::setUpApplication(app);
    hemlet::QtUi ui;
    return hemlet::runHemlet(app, ui, line.file);
}
