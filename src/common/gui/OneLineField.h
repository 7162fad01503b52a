// Fields that hold one line of text: the setting fields' strings go into every
// line of a run and into the history file, one entry a line, where a line
// break would split them and a NUL would end the file's text.
#pragma once

#include <QString>

class QLineEdit;

namespace hemlet {

// What an edit keeps of the text it brought into a field: the text that was
// there stays, the new text keeps what comes before its first line break (CR
// or LF), without NULs. `before` is the field's text before the edit (one
// line), `after` the text the edit made and `cursor` the place it left the
// cursor, just after the new text; `cursor` is moved to just after what is
// kept. Tabs are ordinary text.
QString keepOneLine(const QString& before, const QString& after, int& cursor);

// Applies keepOneLine to every change of the field, typed, pasted, dropped,
// composed by an input method or set by the program, before the field shows it
// or reports it changed.
void holdOneLine(QLineEdit* field);

}  // namespace hemlet
