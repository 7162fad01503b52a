// The addition and deletion runs of the main window: validation, confirmation
// and range in the command handlers; the line loops in RunAddition and
// RunDeletion. The lines of the range leave the editor once as code page 932
// bytes, go through the core engines, and come back when the loop ends:
// replacing lines one by one through the editor would take minutes on a long text.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <cstring>
#include <optional>

#include "app/MainUnit.h"
#include "app/TextEditor.h"
#include "processing/core/runs.h"
#include "processing/gui/ProgressUnit.h"
#include "settings/core/number_rule.h"
#include "text/cp932.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

struct TMainForm::RangeLines {
    qint64 from = 0;        // the lines' place in the editor's UTF-8 buffer
    qint64 to = 0;
    std::string bytes;      // the lines in code page 932, their line breaks included
    long firstIndex = 0;    // index of the line bytes start with
    bool atTextEnd = true;
    bool openBefore = true;
    long caretIndex = -1;   // the caret's line

    LineSlice slice() const { return {bytes, firstIndex, atTextEnd, openBefore, caretIndex}; }
};

namespace {

using Sci = QsciScintillaBase;

// The progress dialog as the engines see it.
class DialogProgress final : public ProgressSink {
public:
    explicit DialogProgress(TProgressForm& form) : form_(form) {}
    void step(long index) override { form_.progressStep(index); }
    bool abortRequested() override { return form_.abortTest(); }

private:
    TProgressForm& form_;
};

QString unencodableText(const QString& where, char32_t c)
{
    const QString code = QString::fromStdString(cp932::describeCodePoint(c));
    const QString shown = QChar::isPrint(c) ? u"「%1」(%2)"_s.arg(QString::fromUcs4(&c, 1), code) : u"(%1)"_s.arg(code);
    return where + u"、Shift-JIS で表せない文字"_s + shown + u" があります。\nこの文字を除いてから実行して下さい。"_s;
}

void warnUnencodable(Ui& ui, QWidget* owner, const QString& where, char32_t c)
{
    ui.messageBox(owner, {unencodableText(where, c), u"変換できない文字"_s, BoxIcon::Warning, BoxButtons::Ok, Answer::Ok});
}

// The field's text in code page 932; nothing, after the warning and with the
// focus in the field, when it holds a character code page 932 cannot.
std::optional<std::string> fieldBytes(Ui& ui, QWidget* owner, QLineEdit* field, const QString& role)
{
    const QString text = field->text();
    std::string bytes;
    const auto bad = cp932::fromUtf16({reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())}, bytes);
    if (!bad)
        return bytes;
    warnUnencodable(ui, owner, u"「%1」の文字列に"_s.arg(role), bad->codePoint);
    field->setFocus(Qt::OtherFocusReason);
    return std::nullopt;
}

RangeKind rangeKindOf(const QRadioButton* toEnd, const QRadioButton* toTop)
{
    if (toEnd->isChecked())
        return RangeKind::ToEnd;
    if (toTop->isChecked())
        return RangeKind::ToTop;
    return RangeKind::All;
}

bool confirmed(Ui& ui, QWidget* owner, const QString& message)
{
    return ui.messageBox(owner, {message, u"実行確認"_s, BoxIcon::Question, BoxButtons::YesNo, Answer::Yes})
           == Answer::Yes;
}

// What one side of the deletion takes off, from its mode buttons and its text.
CutRule cutRuleOf(const QRadioButton* byNumber, const QRadioButton* byString, const std::string& text)
{
    if (byNumber->isChecked())
        return CutRule::bytes(countOf(text));
    if (byString->isChecked())
        return CutRule::string(text);
    return CutRule::blanks();
}

DeletionSettings deletionSettingsOf(const TMainForm& f, const std::string& headText, const std::string& endText,
                                    bool deleteEmptyLines)
{
    DeletionSettings settings;
    settings.head = f.cbDelLeft->isChecked();
    settings.headRule = cutRuleOf(f.rbDelNumLeft, f.rbDelStringLeft, headText);
    settings.end = f.cbDelRight->isChecked();
    settings.endRule = cutRuleOf(f.rbDelNumRight, f.rbDelStringRight, endText);
    settings.emptyLines = deleteEmptyLines;
    return settings;
}

// The text a side of the deletion reads: its count or its string, as the mode says.
QString deletionText(const QRadioButton* byNumber, const QLineEdit* number, const QRadioButton* byString,
                     const QLineEdit* string)
{
    if (byNumber->isChecked())
        return number->text();
    if (byString->isChecked())
        return string->text();
    return {};
}

QString deletionPiece(const QRadioButton* byNumber, const QLineEdit* number, const QRadioButton* byString,
                      const QLineEdit* string)
{
    if (byNumber->isChecked())
        return number->text() + u"文字を削除"_s;
    if (byString->isChecked())
        return u"「"_s + string->text() + u"」を削除"_s;
    return u"空白文字を削除"_s;
}

// A lone CR ends a line in the editor but not for the engines. CR LF shows the
// same and is what saving writes anyway.
void breakLoneCarriageReturns(std::string& bytes)
{
    const auto lone = [&bytes](std::size_t from) {
        for (std::size_t i = bytes.find('\r', from); i != std::string::npos; i = bytes.find('\r', i + 1))
            if (i + 1 == bytes.size() || bytes[i + 1] != '\n')
                return i;
        return std::string::npos;
    };
    std::size_t at = lone(0);
    if (at == std::string::npos)
        return;
    std::string fixed;
    fixed.reserve(bytes.size() + bytes.size() / 16);
    std::size_t copied = 0;
    for (; at != std::string::npos; at = lone(at + 1)) {
        fixed.append(bytes, copied, at + 1 - copied);
        fixed += '\n';
        copied = at + 1;
    }
    fixed.append(bytes, copied);
    bytes = std::move(fixed);
}

// How many leading bytes a and b share.
std::size_t commonPrefix(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    constexpr std::size_t block = 4096;
    std::size_t i = 0;
    while (i + block <= n && std::memcmp(a.data() + i, b.data() + i, block) == 0)
        i += block;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// How many trailing bytes a and b share, at most `limit`.
std::size_t commonSuffix(std::string_view a, std::string_view b, std::size_t limit)
{
    constexpr std::size_t block = 4096;
    std::size_t i = 0;
    while (i + block <= limit && std::memcmp(a.data() + a.size() - i - block, b.data() + b.size() - i - block, block) == 0)
        i += block;
    while (i < limit && a[a.size() - i - 1] == b[b.size() - i - 1])
        ++i;
    return i;
}

bool startsLine(std::string_view text, std::size_t pos)
{
    return pos == 0 || text[pos - 1] == '\n';
}

// Puts a run's bytes back in place of the lines they were made from: only the
// lines that differ, in pieces of whole lines, so that neither a UTF-8 copy of
// the whole result nor the copy the editor makes of each insertion for its
// accessibility events grows as large as the text. The pieces go in last
// first, all at the same place: the editor counts the characters before every
// insertion.
void putBack(TextEditor& editor, TMainForm::RangeLines& lines, const std::string& out)
{
    constexpr std::size_t kPiece = std::size_t(8) << 20;
    const std::string_view old = lines.bytes;
    const std::string_view now = out;
    std::size_t prefix = commonPrefix(old, now);
    while (!startsLine(old, prefix))
        --prefix;
    std::size_t suffix = commonSuffix(old, now, std::min(old.size(), now.size()) - prefix);
    while (suffix > 0 && !(startsLine(old, old.size() - suffix) && startsLine(now, now.size() - suffix)))
        --suffix;
    // Lines are the same on both sides of the codec, their bytes need not be:
    // a line start of the taken bytes is found in the editor by its number.
    const auto editorPosition = [&](std::size_t lineStart) -> qint64 {
        if (lineStart == 0)
            return lines.from;
        if (lineStart == old.size())
            return lines.to;
        const long index = lines.firstIndex + long(std::count(old.begin(), old.begin() + lineStart, '\n'));
        return editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(index));
    };
    const qint64 from = editorPosition(prefix);
    const qint64 to = editorPosition(old.size() - suffix);
    const std::size_t grown = now.size() > old.size() ? now.size() - old.size() : 0;
    // Freed, as the editor grows next (assigning an empty string would keep the buffer).
    std::string().swap(lines.bytes);

    // The old lines go first; then the editor makes room for the new ones at
    // once rather than growing step by step, copying itself every time. Their
    // size is estimated (the old lines' UTF-8 and what the run added, at the
    // usual 3 bytes of UTF-8 for 2 of code page 932) rather than counted, which
    // would read them all once more; if short, the editor grows by itself.
    std::string_view rest = now.substr(prefix, now.size() - prefix - suffix);
    editor.replaceUtf8(from, to, "");
    const long length = editor.SendScintilla(Sci::SCI_GETLENGTH);
    editor.reserveUtf8(std::size_t(length) + std::size_t(to - from) + grown / 2 * 3);
    std::string utf8;
    while (!rest.empty()) {
        std::size_t cut = 0;
        if (rest.size() > kPiece) {
            const std::size_t lineEnd = rest.rfind('\n', rest.size() - kPiece);
            cut = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
        }
        utf8.clear();
        cp932::appendUtf8(rest.substr(cut), utf8);
        editor.insertUtf8(from, utf8, rest.substr(cut));
        rest = rest.substr(0, cut);
    }
}

}  // namespace

void TMainForm::ActionDoAddsExecute(QObject*)
{
    // Keys and clicks cannot reach here during a run; a command triggered from
    // code must not start a second one either.
    if (runInProgress_)
        return;

    // Validation.
    const bool leftWas = cbAddLeft->isChecked();
    const bool rightWas = cbAddRight->isChecked();
    if (EditAddLeft->text().isEmpty())
        cbAddLeft->setChecked(false);
    if (EditAddRight->text().isEmpty())
        cbAddRight->setChecked(false);
    if (!cbAddLeft->isChecked() && !cbAddRight->isChecked()) {
        ui_.messageBox(this, {u"追加したい文字列を入力して下さい。"_s, u"入力不足"_s, BoxIcon::Warning, BoxButtons::Ok,
                              Answer::Ok});
        (leftWas ? EditAddLeft : EditAddRight)->setFocus(Qt::OtherFocusReason);
        cbAddLeft->setChecked(leftWas);
        cbAddRight->setChecked(rightWas);
        return;
    }

    std::string head;
    std::string end;
    if (cbAddLeft->isChecked()) {
        const auto bytes = fieldBytes(ui_, this, EditAddLeft, u"行頭へ追加"_s);
        if (!bytes)
            return;
        head = *bytes;
    }
    if (cbAddRight->isChecked()) {
        const auto bytes = fieldBytes(ui_, this, EditAddRight, u"行末へ追加"_s);
        if (!bytes)
            return;
        end = *bytes;
    }
    const LineRange range =
        rangeFor(rangeKindOf(rbAddToEnd, rbAddToTop), MainEdit->lineCountOfText(), CaretLineNumber);
    RangeLines lines;
    if (!takeRangeLines(range.first, range.last, lines))
        return;

    // Confirmation.
    QString message;
    if (cbAddLeft->isChecked())
        message += u"行頭へ「 "_s + EditAddLeft->text() + u" 」を追加"_s;
    if (cbAddRight->isChecked()) {
        if (cbAddLeft->isChecked())
            message += u"し、"_s;
        message += u"行末へ「 "_s + EditAddRight->text() + u" 」を追加"_s;
    }
    message += u"します。\n\n開始しますか？"_s;
    if (!confirmed(ui_, this, message))
        return;

    RunAddition(range.first, range.last, cbAddWithoutEmpty->isChecked(), cbWithoutAlreadyAdded->isChecked(), head,
                end, std::move(lines));
}

void TMainForm::RunAddition(long first, long last, bool withoutEmpty, bool withoutAlreadyAdded,
                            const std::string& head, const std::string& end, RangeLines&& lines)
{
    const AdditionSettings settings{head, end, withoutEmpty, withoutAlreadyAdded};
    runLines(lines, last, u"A"_s, [&](const LineSlice& slice, std::string& out, ProgressSink* progress) {
        return runAddition(slice, {first, last}, settings, out, progress);
    });
}

void TMainForm::ActionDoDelsExecute(QObject*)
{
    if (runInProgress_)
        return;

    // Validation: only whether a string is empty matters here, so the field's
    // own text stands in for its bytes.
    const QString headText = deletionText(rbDelNumLeft, EditDelNumLeft, rbDelStringLeft, EditDelStringLeft);
    const QString endText = deletionText(rbDelNumRight, EditDelNumRight, rbDelStringRight, EditDelStringRight);
    switch (deletionComplaint(deletionSettingsOf(*this, headText.toStdString(), endText.toStdString(), false))) {
    case DeletionComplaint::MissingString:
        ui_.messageBox(this, {u"削除したい文字列を入力して下さい。"_s, u"入力不足"_s, BoxIcon::Warning,
                              BoxButtons::Ok, Answer::Ok});
        return;
    case DeletionComplaint::MissingCount:
        ui_.messageBox(this, {u"削除したい文字数を指定して下さい。"_s, u"入力不足"_s, BoxIcon::Warning,
                              BoxButtons::Ok, Answer::Ok});
        return;
    case DeletionComplaint::None:
        break;
    }

    // A count is digits or nothing usable; only a string in use can hold a
    // character code page 932 cannot.
    std::string headBytes = headText.toStdString();
    std::string endBytes = endText.toStdString();
    if (cbDelLeft->isChecked() && rbDelStringLeft->isChecked()) {
        const auto bytes = fieldBytes(ui_, this, EditDelStringLeft, u"行頭から削除"_s);
        if (!bytes)
            return;
        headBytes = *bytes;
    }
    if (cbDelRight->isChecked() && rbDelStringRight->isChecked()) {
        const auto bytes = fieldBytes(ui_, this, EditDelStringRight, u"行末から削除"_s);
        if (!bytes)
            return;
        endBytes = *bytes;
    }
    const LineRange range =
        rangeFor(rangeKindOf(rbDelToEnd, rbDelToTop), MainEdit->lineCountOfText(), CaretLineNumber);
    RangeLines lines;
    if (!takeRangeLines(range.first, range.last, lines))
        return;

    // Confirmation.
    QString message;
    if (cbDelLeft->isChecked())
        message += u"行頭から"_s + deletionPiece(rbDelNumLeft, EditDelNumLeft, rbDelStringLeft, EditDelStringLeft);
    if (cbDelRight->isChecked()) {
        if (cbDelLeft->isChecked())
            message += u"し、"_s;
        message += u"行末から"_s + deletionPiece(rbDelNumRight, EditDelNumRight, rbDelStringRight, EditDelStringRight);
    }
    if (cbDelEmptyLine->isChecked()) {
        if (cbDelLeft->isChecked() || cbDelRight->isChecked())
            message += u"し、"_s;
        message += u"空行を削除"_s;
    }
    message += u"します。\n\n開始しますか？"_s;
    if (!confirmed(ui_, this, message))
        return;

    RunDeletion(range.first, range.last, cbDelEmptyLine->isChecked(), headBytes, endBytes, std::move(lines));
}

void TMainForm::RunDeletion(long first, long last, bool deleteEmptyLines, const std::string& headText,
                            const std::string& endText, RangeLines&& lines)
{
    const DeletionSettings settings = deletionSettingsOf(*this, headText, endText, deleteEmptyLines);
    runLines(lines, last, u"D"_s, [&](const LineSlice& slice, std::string& out, ProgressSink* progress) {
        return runDeletion(slice, {first, last}, settings, out, progress);
    });
}

bool TMainForm::takeRangeLines(long first, long last, RangeLines& lines)
{
    const long lineCount = MainEdit->lineCountOfText();
    const std::string_view text = MainEdit->utf8();
    const auto lineStart = [&](long index) -> qint64 {
        if (index >= lineCount)
            return qint64(text.size());
        return MainEdit->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(index));
    };
    lines.firstIndex = std::clamp(first - 1, 0L, lineCount);
    lines.from = lineStart(lines.firstIndex);
    lines.to = std::max(lines.from, last >= lineCount ? qint64(text.size()) : lineStart(last));
    lines.atTextEnd = lines.to == qint64(text.size());
    lines.openBefore = lines.from == 0 || text[lines.from - 1] == '\n' || text[lines.from - 1] == '\r';
    const long caretPosition = MainEdit->SendScintilla(Sci::SCI_GETCURRENTPOS);
    lines.caretIndex = MainEdit->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caretPosition));

    const auto bad = cp932::fromUtf8(text.substr(lines.from, lines.to - lines.from), lines.bytes);
    if (bad) {
        const qint64 at = lines.from + qint64(bad->index);
        const long line = MainEdit->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(at));
        const long lineFrom = MainEdit->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long column = MainEdit->SendScintilla(Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(lineFrom), at);
        warnUnencodable(ui_, this, u"%1 行目の %2 文字目に"_s.arg(line + 1).arg(column + 1), bad->codePoint);
        return false;
    }
    breakLoneCarriageReturns(lines.bytes);
    return true;
}

template <class Engine>
void TMainForm::runLines(RangeLines& lines, long last, const QString& kind, Engine&& engine)
{
    TProgressForm* const progress = ProgressForm;
    // Until the dialog is gone the window takes no input (the dialog is modal
    // to the application) and refuses to close; whatever escapes the run must
    // not leave it that way.
    struct Running {
        bool& flag;
        TProgressForm* progress;
        ~Running()
        {
            flag = false;
            if (progress && progress->isVisible())
                progress->progressEnd();
        }
    } running{runInProgress_, progress};
    runInProgress_ = true;

    if (progress)
        progress->progressStart(static_cast<int>(last), this);
    std::optional<DialogProgress> sink;
    if (progress)
        sink.emplace(*progress);
    std::string out;
    const RunOutcome outcome = engine(lines.slice(), out, sink ? &*sink : nullptr);
    if (outcome.changed) {
        // A run is not undoable, and no older edit may be undone into its result.
        MainEdit->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0L);
        putBack(*MainEdit, lines, out);
        MainEdit->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1L);
        MainEdit->forgetUndo();
        // The caret stays on its line (the one that took its place when it was deleted).
        const long lastLine = MainEdit->SendScintilla(Sci::SCI_GETLINECOUNT) - 1;
        const long caretLine = std::clamp(outcome.caretIndexAfter, 0L, lastLine);
        MainEdit->SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                                MainEdit->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(caretLine)));
    }
    // A line replaced by the same bytes counts as a change, as the line view has it.
    if (outcome.touched)
        setModified(true);

    if (progress)
        progress->progressEnd();
    runInProgress_ = false;
    UpdateStatusBar();
    RecordHistory(kind);
}

}  // namespace hemlet
