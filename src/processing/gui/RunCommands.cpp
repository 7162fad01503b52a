#include "processing/gui/RunCommands.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <algorithm>
#include <optional>

#include "processing/core/runs.h"
#include "processing/gui/ProgressUnit.h"
#include "settings/core/number_rule.h"
#include "text/cp932.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

namespace {

using Sci = QsciScintillaBase;

LineSlice sliceOf(const TextEditor::TakenLines& lines)
{
    return {lines.bytes, lines.firstIndex, lines.atTextEnd, lines.openBefore, lines.caretIndex};
}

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
    ui.messageBox(owner,
                  {unencodableText(where, c), u"変換できない文字"_s, BoxIcon::Warning, BoxButtons::Ok, Answer::Ok});
}

// The strings of the sides that are on and use theirs, in code page 932, into
// texts (the others are left as they are); false, after the warning and with
// the focus in the field, when one holds a character code page 932 cannot.
bool encodeSideStrings(Ui& ui, QWidget* owner, std::span<SettingSide, 2> sides, std::string (&texts)[2])
{
    for (std::size_t i = 0; i < 2; ++i) {
        const SettingSide& side = sides[i];
        if (!side.box->isChecked() || !side.usesString())
            continue;
        const QString text = side.field->text();
        std::string bytes;
        const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
        if (const auto bad = cp932::fromUtf16(units, bytes)) {
            warnUnencodable(ui, owner, u"「%1」の文字列に"_s.arg(side.role()), bad->codePoint);
            side.field->setFocus(Qt::OtherFocusReason);
            return false;
        }
        texts[i] = std::move(bytes);
    }
    return true;
}

RangeKind rangeKindOf(const RangeButtons& range)
{
    if (range.toEnd->isChecked())
        return RangeKind::ToEnd;
    if (range.toTop->isChecked())
        return RangeKind::ToTop;
    return RangeKind::All;
}

bool confirmed(Ui& ui, QWidget* owner, const QStringList& clauses)
{
    const QString message = clauses.join(u"し、"_s) + u"します。\n\n開始しますか？"_s;
    return ui.messageBox(owner, {message, u"実行確認"_s, BoxIcon::Question, BoxButtons::YesNo, Answer::Yes}) ==
           Answer::Yes;
}

// The text a deletion side's mode reads: its count field or its string field.
QString modeText(const SettingSide& side)
{
    if (side.byCount->isChecked())
        return side.countField->text();
    if (side.byString->isChecked())
        return side.field->text();
    return {};
}

// What a deletion side takes off, from its mode and the text that mode reads.
CutRule cutRuleOf(const SettingSide& side, const std::string& text)
{
    if (side.byCount->isChecked())
        return CutRule::bytes(wholeNumberOrZero(text));
    if (side.byString->isChecked())
        return CutRule::string(text);
    return CutRule::blanks();
}

// The deletion as the pages set it; `texts` are what the head and end modes read.
DeletionSettings deletionSettingsOf(SettingPages& pages, const std::string (&texts)[2], bool deleteEmptyLines)
{
    DeletionSettings settings;
    const auto sides = pages.deletionSides();
    settings.head = sides[0].box->isChecked();
    settings.headRule = cutRuleOf(sides[0], texts[0]);
    settings.end = sides[1].box->isChecked();
    settings.endRule = cutRuleOf(sides[1], texts[1]);
    settings.emptyLines = deleteEmptyLines;
    return settings;
}

// A deletion side's clause of the confirmation: "行頭から3文字を削除".
QString deletionClause(const SettingSide& side)
{
    QString what = u"空白文字を削除"_s;
    if (side.byCount->isChecked())
        what = side.countField->text() + u"文字を削除"_s;
    else if (side.byString->isChecked())
        what = u"「"_s + side.field->text() + u"」を削除"_s;
    return side.where + u"から"_s + what;
}

}  // namespace

RunCommands::RunCommands(Ui& ui, QWidget* owner, TextEditor& editor, SettingPages& pages,
                         std::function<long()> caretLine, std::function<void(const QString& kind)> finished)
    : ui_(ui),
      owner_(owner),
      editor_(editor),
      pages_(pages),
      caretLine_(std::move(caretLine)),
      finished_(std::move(finished))
{
}

void RunCommands::ActionDoAddsExecute()
{
    // Keys and clicks cannot reach here during a run; a command triggered from
    // code must not start a second one either.
    if (inProgress_)
        return;

    // Validation: a side without a string is switched off; with none left on,
    // the boxes come back as they were.
    const auto sides = pages_.additionSides();
    bool wasOn[2];
    for (std::size_t i = 0; i < 2; ++i) {
        wasOn[i] = sides[i].box->isChecked();
        if (sides[i].field->text().isEmpty())
            sides[i].box->setChecked(false);
    }
    if (!sides[0].box->isChecked() && !sides[1].box->isChecked()) {
        ui_.messageBox(owner_, {u"追加したい文字列を入力して下さい。"_s, u"入力不足"_s, BoxIcon::Warning,
                                BoxButtons::Ok, Answer::Ok});
        sides[wasOn[0] ? 0 : 1].field->setFocus(Qt::OtherFocusReason);
        for (std::size_t i = 0; i < 2; ++i)
            sides[i].box->setChecked(wasOn[i]);
        return;
    }

    std::string texts[2];
    LineRange range;
    if (!encodeSideStrings(ui_, owner_, sides, texts))
        return;
    auto lines = takeRangeLines(pages_.addRange, range);
    if (!lines)
        return;

    QStringList clauses;
    for (const SettingSide& side : sides)
        if (side.box->isChecked())
            clauses << side.where + u"へ「 "_s + side.field->text() + u" 」を追加"_s;
    if (!goesOnDespiteUtf8(true) || !confirmed(ui_, owner_, clauses))
        return;

    RunAddition(range.first, range.last, pages_.cbAddWithoutEmpty->isChecked(),
                pages_.cbWithoutAlreadyAdded->isChecked(), texts[0], texts[1], std::move(*lines));
}

void RunCommands::RunAddition(long first, long last, bool withoutEmpty, bool withoutAlreadyAdded,
                              const std::string& head, const std::string& end, TextEditor::TakenLines&& lines)
{
    const AdditionSettings settings{head, end, withoutEmpty, withoutAlreadyAdded};
    runLines(lines, last, u"A"_s, [&](const LineSlice& slice, std::string& out, ProgressSink* progress) {
        return runAddition(slice, {first, last}, settings, out, progress);
    });
}

void RunCommands::ActionDoDelsExecute()
{
    if (inProgress_)
        return;

    // Validation: only whether a string is empty matters here, so the field's
    // own text stands in for its bytes.
    const auto sides = pages_.deletionSides();
    std::string texts[2];
    for (std::size_t i = 0; i < 2; ++i)
        texts[i] = modeText(sides[i]).toStdString();
    switch (deletionComplaint(deletionSettingsOf(pages_, texts, false))) {
    case DeletionComplaint::MissingString:
        ui_.messageBox(owner_, {u"削除したい文字列を入力して下さい。"_s, u"入力不足"_s, BoxIcon::Warning,
                                BoxButtons::Ok, Answer::Ok});
        return;
    case DeletionComplaint::MissingCount:
        ui_.messageBox(owner_, {u"削除したい文字数を指定して下さい。"_s, u"入力不足"_s, BoxIcon::Warning,
                                BoxButtons::Ok, Answer::Ok});
        return;
    case DeletionComplaint::None: break;
    }

    // A count is digits or nothing usable; only a string in use can hold a
    // character code page 932 cannot.
    LineRange range;
    if (!encodeSideStrings(ui_, owner_, sides, texts))
        return;
    auto lines = takeRangeLines(pages_.delRange, range);
    if (!lines)
        return;

    QStringList clauses;
    for (const SettingSide& side : sides)
        if (side.box->isChecked())
            clauses << deletionClause(side);
    if (pages_.cbDelEmptyLine->isChecked())
        clauses << u"空行を削除"_s;
    if (!goesOnDespiteUtf8(false) || !confirmed(ui_, owner_, clauses))
        return;

    RunDeletion(range.first, range.last, pages_.cbDelEmptyLine->isChecked(), texts[0], texts[1], std::move(*lines));
}

void RunCommands::RunDeletion(long first, long last, bool deleteEmptyLines, const std::string& headText,
                              const std::string& endText, TextEditor::TakenLines&& lines)
{
    const std::string texts[2] = {headText, endText};
    const DeletionSettings settings = deletionSettingsOf(pages_, texts, deleteEmptyLines);
    runLines(lines, last, u"D"_s, [&](const LineSlice& slice, std::string& out, ProgressSink* progress) {
        return runDeletion(slice, {first, last}, settings, out, progress);
    });
}

bool RunCommands::goesOnDespiteUtf8(bool adds)
{
    if (!askUtf8_)
        return true;
    const QString effect = adds ? u"追加する文字列は Shift-JIS（コードページ932）のバイトで書き込まれるため、"
                                  u"UTF-8 としても Shift-JIS としても正しく読めない行になります。"_s
                                : u"削除する文字数や文字列は Shift-JIS（コードページ932）のバイトで数えるため、"
                                  u"UTF-8 の文字を途中で切ったり、見つけられなかったりします。"_s;
    const Answer answer =
        ui_.messageBox(owner_, {u"このファイルは UTF-8 で書かれているようです。\n"_s + effect + u"\n\n続けますか？"_s,
                                u"文字コードの確認"_s, BoxIcon::Warning, BoxButtons::YesNo, Answer::No});
    if (answer != Answer::Yes)
        return false;
    askUtf8_ = false;
    return true;
}

std::optional<TextEditor::TakenLines> RunCommands::takeRangeLines(const RangeButtons& buttons, LineRange& range)
{
    range = rangeFor(rangeKindOf(buttons), editor_.lineCountOfText(), caretLine_());
    TextEditor::TakenLines lines = editor_.takeLines(range.first, range.last);
    if (const auto bad = lines.unencodable) {
        const TextEditor::LineColumn at = editor_.lineAndColumn(qint64(bad->index));
        warnUnencodable(ui_, owner_, u"%1 行目の %2 文字目に"_s.arg(at.line + 1).arg(at.column + 1), bad->codePoint);
        return std::nullopt;
    }
    return lines;
}

template <class Engine>
void RunCommands::runLines(TextEditor::TakenLines& lines, long last, const QString& kind, Engine&& engine)
{
    TProgressForm* const progress = progress_;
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
    } running{inProgress_, progress};
    inProgress_ = true;

    if (progress)
        progress->progressStart(static_cast<int>(last), owner_);
    std::optional<DialogProgress> sink;
    if (progress)
        sink.emplace(*progress);
    std::string out;
    const RunOutcome outcome = engine(sliceOf(lines), out, sink ? &*sink : nullptr);
    // A result that would pass the length limit is not put back: the text
    // stays as it was. Runs add to lines and drop lines but leave the kind of
    // each break, so the bytes' difference is the text's growth.
    if (outcome.changed && !editor_.fitsLimit(std::int64_t(out.size()) - std::int64_t(lines.bytes.size()))) {
        if (progress)
            progress->progressEnd();
        ui_.messageBox(
            owner_, {u"実行すると編集できる %1 バイトを超えるため、実行を取り消しました。"_s.arg(editor_.lengthLimit()),
                     u"サイズ超過"_s, BoxIcon::Warning, BoxButtons::Ok, Answer::Ok});
        return;
    }
    if (outcome.changed) {
        // A run is not undoable.
        editor_.putLinesBack(lines, out);
        // The caret stays on its line (the one that took its place when it was deleted).
        const long lastLine = editor_.SendScintilla(Sci::SCI_GETLINECOUNT) - 1;
        const long caretLine = std::clamp(outcome.caretIndexAfter, 0L, lastLine);
        editor_.SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                              editor_.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(caretLine)));
    }
    // A line replaced by the same bytes counts as a change, as the line view has it.
    if (outcome.touched)
        editor_.setDocumentModified(true);

    if (progress)
        progress->progressEnd();
    inProgress_ = false;
    finished_(kind);
}

}  // namespace hemlet
