// Small pieces every window of the program builds with.
#pragma once

#include <QFont>
#include <QLatin1String>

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

}  // namespace hemlet
