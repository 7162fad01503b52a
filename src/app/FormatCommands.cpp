// The document's format: the file read again in the other encoding for the
// rare wrong guess, and the encoding and line break the next save writes.
#include <QAction>
#include <QLabel>

#include <string>

#include "app/MainUnit.h"
#include "common/gui/TextEditor.h"
#include "settings/gui/SettingCommands.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

namespace {

// "Shift_JIS · CRLF", "UTF-8 (BOM) · LF": the format as the status bar names it.
QString formatName(const DocumentFormat& format)
{
    const QString encoding = format.encoding == TextEncoding::Cp932 ? u"Shift_JIS"_s
                             : format.byteOrderMark                 ? u"UTF-8 (BOM)"_s
                                                                    : u"UTF-8"_s;
    return encoding + u" · "_s + (format.breaks == LineBreak::Lf ? u"LF"_s : u"CRLF"_s);
}

}  // namespace

void TMainForm::ActionReopenExecute(QObject*)
{
    if (documentPath().empty()) {
        ui_.messageBox(this, {u"ファイル名が決まっていないうちは、実行できません。"_s, u"準備不足"_s,
                              BoxIcon::Information, BoxButtons::Ok, Answer::Ok});
        return;
    }
    if (!QuerySaveChanges())
        return;
    const TextEncoding other =
        MainEdit->format().encoding == TextEncoding::Cp932 ? TextEncoding::Utf8 : TextEncoding::Cp932;
    LoadDocument(documentPath(), other);
}

void TMainForm::ActionFormatExecute(QObject* Sender)
{
    if (runInProgress())
        return;
    DocumentFormat format = MainEdit->format();
    if (Sender == ActionCodeShiftJis)
        format = {TextEncoding::Cp932, false, format.breaks};
    else if (Sender == ActionCodeUtf8)
        format = {TextEncoding::Utf8, false, format.breaks};
    else if (Sender == ActionCodeUtf8Bom)
        format = {TextEncoding::Utf8, true, format.breaks};
    else if (Sender == ActionBreakCrLf)
        format.breaks = LineBreak::CrLf;
    else if (Sender == ActionBreakLf)
        format.breaks = LineBreak::Lf;
    // The file on disk is not what the next save writes: there is something to save.
    if (format != MainEdit->format() && convertDocument(format)) {
        setModified(true);
        UpdateStatusBar();
    }
    // A refused conversion puts the marks back.
    documentFormatChanged();
}

bool TMainForm::convertDocument(const DocumentFormat& format)
{
    const TextEncoding from = MainEdit->format().encoding;
    if (format.encoding == from) {
        MainEdit->setFormat(format);
        return true;
    }
    // What the text reads as in the new encoding: code page 932's
    // non-standard pairs become the characters they stand for, and its look-
    // alikes the characters code page 932 writes for them.
    const std::string text =
        from == TextEncoding::Cp932 ? cp932::withPairsAsCharacters(MainEdit->utf8()) : std::string(MainEdit->utf8());
    std::string bytes;
    if (const auto bad = encodeDocumentText(text, format.encoding, bytes)) {
        ui_.messageBox(this,
                       {characterAt(*bad) + u"シフトJISで表せません。\n\n"
                                            u"この文字を削除するか別の文字に置き換えてから、もう一度選んで下さい。"_s,
                        u"変換できない文字"_s, BoxIcon::Warning, BoxButtons::Ok, Answer::Ok});
        return false;
    }
    std::string converted;
    appendDocumentText(bytes, format.encoding, converted);
    if (converted == MainEdit->utf8()) {
        MainEdit->setFormat(format);
    } else {
        // The text as the new encoding reads it, the caret kept on its line.
        const long caretLine = MainEdit->caretLineIndex();
        const long firstVisible = MainEdit->firstVisibleLine();
        MainEdit->setBytes(bytes, format);
        MainEdit->putCaretOnLine(caretLine);
        MainEdit->setFirstVisibleLine(firstVisible);
    }
    // The notice and the question about UTF-8 read as code page 932 belong to the text as loaded.
    noteTextEncoding({}, format);
    return true;
}

void TMainForm::documentFormatChanged()
{
    const DocumentFormat& format = MainEdit->format();
    StatusFormat->setText(formatName(format));
    const bool utf8 = format.encoding == TextEncoding::Utf8;
    ActionCodeShiftJis->setChecked(!utf8);
    ActionCodeUtf8->setChecked(utf8 && !format.byteOrderMark);
    ActionCodeUtf8Bom->setChecked(utf8 && format.byteOrderMark);
    ActionBreakCrLf->setChecked(format.breaks == LineBreak::CrLf);
    ActionBreakLf->setChecked(format.breaks == LineBreak::Lf);
    ActionReopen->setText(utf8 ? u"Shift_JIS で開き直す(&R)"_s : u"UTF-8 で開き直す(&R)"_s);
    const QString hint =
        utf8 ? u"ファイルを Shift_JIS として読み込み直します。"_s : u"ファイルを UTF-8 として読み込み直します。"_s;
    ActionReopen->setToolTip(hint);
    ActionReopen->setStatusTip(hint);
    settings_->useEncoding(format.encoding);
}

QString TMainForm::characterAt(const cp932::Unencodable& bad) const
{
    const TextEditor::LineColumn at = MainEdit->lineAndColumn(qint64(bad.index));
    const char32_t c = bad.codePoint;
    return u"%1行目の%2文字目にある文字「%3」(%4) は、"_s.arg(at.line + 1)
        .arg(at.column + 1)
        .arg(QString::fromUcs4(&c, 1), QString::fromStdString(cp932::describeCodePoint(c)));
}

}  // namespace hemlet
