#include <QApplication>

#include "app/Application.h"

int main(int argc, char** argv)
{
    hemlet::setUpMemory();
    // Placing the history picker under its field needs a window system that
    // lets a program place its windows: take X11 when a display offers it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    hemlet::setUpApplication(app);
    hemlet::QtUi ui;
    // The first argument names the file to open; the others are ignored.
    const QStringList arguments = QCoreApplication::arguments();
    return hemlet::runHemlet(app, ui, arguments.size() > 1 ? arguments.at(1) : QString());
}
