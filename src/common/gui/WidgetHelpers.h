// Small pieces every window of the program builds with.
#pragma once

#include <QFont>
#include <QFrame>
#include <QLatin1String>

class QAction;
class QPushButton;

namespace hemlet {

// The interface's Japanese Gothic face: the Windows names first, then this platform's.
QFont interfaceFont(int pixels = 12);

// Gives a control the name the program's documents use for it.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A sunken line between rows (HLine) or columns (VLine).
QFrame* separatorLine(QFrame::Shape shape);

// Makes a push button stand for a command, as the run buttons do: it follows
// the command's enabled and visible state and its hint, and a click triggers it.
void makeButtonFollowCommand(QPushButton* button, QAction* command);

}  // namespace hemlet
