// Small pieces every window of the program builds with.
#pragma once

#include <QFont>
#include <QFrame>
#include <QLatin1String>
#include <QPalette>

class QAction;
class QPushButton;

namespace hemlet {

// The interface's Japanese Gothic face: the Windows names first, then this platform's.
QFont interfaceFont(int pixels = 12);

// Sets a widget's object name, the name the tests (and findChild) look it up by.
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

// Colours of a light or a dark scheme. The fixed colours of some texts (a
// counter's red, the fast-mode notice's maroon) are kept on a light window
// colour; on a dark one they would be nearly invisible, so a colour of the
// same meaning is made light enough to read.
// WCAG 2 contrast ratio of two colours, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// Whether the palette's window colour is dark: a dark colour scheme.
bool isDarkScheme(const QPalette& palette);
// `wanted` when it reaches `ratio` against `background` (4.5 is WCAG AA for
// text); otherwise the same hue made lighter (on a dark background) or darker
// until it does.
QColor legibleOn(const QColor& wanted, const QColor& background, double ratio = 4.5);
// A text colour: `onLight` in a light scheme; in a dark one `onDark` (a palette
// colour of the same meaning, or `onLight` itself), made legible on `background`.
QColor schemeTextColour(const QPalette& palette, const QColor& onLight, const QColor& onDark,
                        QPalette::ColorRole background = QPalette::Window);

}  // namespace hemlet
