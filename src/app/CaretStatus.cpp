// The status bar with the caret's place and the text's size, and the edit commands.
#include <QAction>
#include <QLabel>
#include <QStringList>
#include <QStatusBar>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "app/MainUnit.h"
#include "common/gui/TextEditor.h"
#include "common/gui/WidgetHelpers.h"
#include "processing/gui/ProgressUnit.h"
#include "processing/gui/RunCommands.h"
#include "text/cp932.h"
#include "text/document_format.h"
#include "text/encoding_guess.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

void TMainForm::createStatusBar()
{
    auto* bar = named(statusBar(), "StatusBar");
    bar->setFixedHeight(19);
    bar->setSizeGripEnabled(true);
    const struct {
        int width;
        Qt::Alignment align;
        const char* text;
    } panels[] = {
        {100, Qt::AlignRight | Qt::AlignVCenter, "行桁"},
        {140, Qt::AlignRight | Qt::AlignVCenter, "全行桁"},
        {50, Qt::AlignLeft | Qt::AlignVCenter, ""},
    };
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromUtf8(panels[i].text));
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        // A panel grows to fit its text (large counts would be cut) but never
        // becomes narrower than the width given here.
        label->setMinimumWidth(panels[i].width);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        label->setAlignment(panels[i].align);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addWidget(label);
        StatusPanels[i] = label;
    }
    // The format stands at the right end, where it is never pushed out of sight.
    StatusFormat = named(new QLabel, "StatusFormat");
    StatusFormat->setAccessibleName(u"文字コードと改行"_s);
    StatusFormat->setFrameShape(QFrame::Panel);
    StatusFormat->setFrameShadow(QFrame::Sunken);
    StatusFormat->setAlignment(Qt::AlignCenter);
    bar->addPermanentWidget(StatusFormat);
}

void TMainForm::connectCaretStatus()
{
    wire(MainEdit, &TextEditor::selectionOrTextChanged, [this] { MainEditSelectionChange(MainEdit); });
    // The box comes once the refused edit is over: the editor is in the middle
    // of it when it refuses, and a paste over several selections refuses each.
    connect(MainEdit, &TextEditor::lengthLimitRefused, this, [this] {
        if (std::exchange(limitBoxPending_, true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                limitBoxPending_ = false;
                runGuarded(ui_, this, [this] {
                    ui_.messageBox(this, {u"編集できるのは %1 バイトまでです。\n\nこの入力は取り消しました。"_s.arg(
                                              MainEdit->lengthLimit()),
                                          u"サイズ超過"_s, BoxIcon::Warning, BoxButtons::Ok, Answer::Ok});
                });
            },
            Qt::QueuedConnection);
    });
}

void TMainForm::noteLongLines(std::size_t longest)
{
    // The editor lays out a whole line again at every keystroke in it (Qt's
    // text layout): about 50 ms at 32 KB and one to two seconds at 1 MB on
    // our machines, and none of its layout, position-cache or drawing
    // settings changes that much. A person who opens such a file is told why.
    constexpr std::size_t kSlowLine = std::size_t(32) << 10;
    showTextNotice(
        u"long lines"_s,
        longest >= kSlowLine ? u"最長%1バイトの行があり、入力や表示が遅くなります"_s.arg(longest) : QString(),
        QString());
}

void TMainForm::showTextNotice(const QString& kind, const QString& text, const QString& hint)
{
    const auto same = [&kind](const TextNotice& n) { return n.kind == kind; };
    textNotices_.erase(std::remove_if(textNotices_.begin(), textNotices_.end(), same), textNotices_.end());
    if (!text.isEmpty())
        textNotices_.push_back({kind, text, hint});
    QStringList texts;
    QStringList hints;
    for (const TextNotice& n : textNotices_) {
        texts << n.text;
        if (!n.hint.isEmpty())
            hints << n.hint;
    }
    textNoticeShown_ = texts.join(u"　"_s);
    StatusPanels[2]->setText(textNoticeShown_);
    StatusPanels[2]->setToolTip(hints.join(u'\n'));
}

void TMainForm::noteTextEncoding(std::string_view loaded, const DocumentFormat& format)
{
    // Read as code page 932 when asked to, UTF-8 looks garbled; a run would
    // mix code page 932 bytes into it. (A text read as it shows is never so.)
    const bool utf8 = format.encoding == TextEncoding::Cp932 && looksLikeUtf8(loaded);
    showTextNotice(u"encoding"_s, utf8 ? u"UTF-8"_s : QString(),
                   u"このファイルは UTF-8 で書かれているようです。Shift-JIS として表示しているため、"
                   u"文字化けして見えます。ファイル メニューの「UTF-8 で開き直す」で UTF-8 として読み込み直せます。"_s);
    runs_->askBeforeRunningOnUtf8(utf8);
}

void TMainForm::UpdateStatusBar()
{
    const qint64 position = MainEdit->selectionStart();
    const long line = MainEdit->lineOfPosition(position);
    const qint64 lineStart = MainEdit->lineStartPosition(line);

    // The column is in the document's bytes like every figure of the program,
    // so the line's head is measured (reading it moves the editor's buffer gap
    // only when the gap lies inside that head, and then only within it).
    const DocumentFormat& format = MainEdit->format();
    const std::size_t column =
        documentLengthOf(MainEdit->utf8Range(lineStart, position - lineStart), format.encoding) + 1;

    // The text's figures come from the tally the editor keeps edit by edit, so
    // a refresh costs the same in a short text and in a long one. The total
    // is what a save writes: a byte-order mark included.
    const TextTally& tally = MainEdit->tally();
    const std::int64_t mark = format.byteOrderMark ? std::int64_t(kUtf8ByteOrderMark.size()) : 0;
    StatusPanels[0]->setText(u"%1行 %2桁"_s.arg(line + 1).arg(column));
    StatusPanels[1]->setText(u"全%1行 %2文字"_s.arg(tally.lines()).arg(tally.bytes() + mark));
    StatusPanels[2]->setText(textNoticeShown_);
    CaretLineNumber = static_cast<std::int32_t>(line + 1);
}

void TMainForm::MainEditSelectionChange(QObject*)
{
    // During a fast-mode run nothing here may cost time; before the progress
    // dialog exists fast mode counts as off.
    if (progress_ && progress_->fastMode())
        return;
    UpdateStatusBar();
    const bool hasText = MainEdit->utf8Length() > 0;
    ActionSave->setEnabled(hasText);
    ActionSaveAs->setEnabled(hasText);
}

void TMainForm::ActionEditCutExecute(QObject*) { MainEdit->cut(); }

void TMainForm::ActionEditCopyExecute(QObject*) { MainEdit->copy(); }

void TMainForm::ActionEditPasteExecute(QObject*) { MainEdit->paste(); }

void TMainForm::ActionEditSelectAllExecute(QObject*) { MainEdit->selectAll(); }

void TMainForm::ActionEditUndoExecute(QObject*) { MainEdit->undo(); }

}  // namespace hemlet
