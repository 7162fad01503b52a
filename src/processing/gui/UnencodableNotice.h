// What a run says of a character code page 932 cannot hold: the runs work on
// code page 932 bytes, so such a character stops a run before it begins.
#pragma once

#include <QString>

#include "common/gui/TextEditor.h"
#include "text/cp932.h"

namespace hemlet {

// "12 行目の 3 文字目に": where in the text a character stands.
QString placeOf(const TextEditor& editor, const cp932::Unencodable& bad);

// The notice, `where` saying where the character stands.
QString unencodableText(const QString& where, char32_t c);

}  // namespace hemlet
