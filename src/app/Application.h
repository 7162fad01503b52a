// Program entry: the application, its three long-lived windows, the message loop.
#pragma once

#include <string>

#include "common/gui/Ui.h"

class QApplication;
class QCoreApplication;
class QTranslator;

namespace hemlet {

// Tunes the memory allocator for texts of many megabytes; called first thing,
// before anything is allocated.
void setUpMemory();

// Applies the application-wide settings of the entry (title, hint delays).
void setUpApplication(QApplication& app);

// Makes Japanese the locale of the program's widgets, whatever the system's:
// the numbers and dates they write (Qt's file dialog's among them).
void useJapaneseLocale();

// Installs Qt's Japanese translations (standard buttons, file dialogs, context
// menus), whatever the locale; returns them, owned by app, or null when they
// are not installed.
QTranslator* installQtTranslations(QCoreApplication& app);

// On an application already set up: builds the main window, then the progress
// dialog, reads the history and builds its picker; it owns them and hands the
// dialogs to the main window. Shows the main window and runs the loop; at the
// end writes the history as the picker goes. Returns the exit code (always 0).
// argument is the file to open as the system's bytes; the QString form is the
// name as text, encoded as the system encodes names.
int runHemlet(QApplication& app, Ui& ui, const std::string& argument);
int runHemlet(QApplication& app, Ui& ui, const QString& argument);

class TMainForm;
// Whether the desktop session may end: the closing question of the main
// window (an error inside it, a failed save, counts as no).
bool mayEndSession(TMainForm& form, Ui& ui);

}  // namespace hemlet
