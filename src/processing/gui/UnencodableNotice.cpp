/*
 * Words the notice about a character code page 932 cannot hold; the text placeOf returns fits the
 * opening that unencodableText takes as where.
 */
#include "processing/gui/UnencodableNotice.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

QString placeOf(const TextEditor& editor, const cp932::Unencodable& bad)
{
    const TextEditor::LineColumn at = editor.lineAndColumn(qint64(bad.index));
    return u"%1 行目の %2 文字目に"_s.arg(at.line + 1).arg(at.column + 1);
}

QString unencodableText(const QString& where, char32_t c)
{
    const QString code = QString::fromStdString(cp932::describeCodePoint(c));
    const QString shown = QChar::isPrint(c) ? u"「%1」(%2)"_s.arg(QString::fromUcs4(&c, 1), code) : u"(%1)"_s.arg(code);
    return where + u"、Shift-JIS で表せない文字"_s + shown + u" があります。\nこの文字を除いてから実行して下さい。"_s;
}

}  // namespace hemlet
