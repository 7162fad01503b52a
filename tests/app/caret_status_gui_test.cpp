#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QSignalBlocker>
#include <QTest>

#include <functional>
#include <random>
#include <string>

#include "processing/gui/ProgressUnit.h"
#include "support/MainFormFixture.h"
#include "support/Utf8Of.h"
#include "text/cp932.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Sci = QsciScintillaBase;

class CaretStatus : public MainFormTest {
protected:
    // The editor position of a byte offset of the code page 932 text.
    static long positionOf(const std::string& cp932Text, std::size_t offset)
    {
        return static_cast<long>(cp932::utf8Length(std::string_view(cp932Text).substr(0, offset)));
    }

    // Loads the text, selects from anchor to caret (byte offsets) and lets the
    // editor report it; the panels are blanked first, so what they show comes
    // from the editor's own notification.
    void place(const std::string& cp932Text, std::size_t anchor, std::size_t caret)
    {
        blankPanels();
        form->MainEdit->setBytes(cp932Text);
        form->MainEdit->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(positionOf(cp932Text, anchor)),
                                      positionOf(cp932Text, caret));
        QApplication::processEvents();
    }

    void blankPanels()
    {
        for (QLabel* panel : form->StatusPanels)
            panel->setText(u"-"_s);
        form->CaretLineNumber = -1;
    }

    std::string panel(int i) const { return form->StatusPanels[i]->text().toStdString(); }
};

struct StatusCase {
    const char* name;
    std::string text;
    std::size_t anchor;
    std::size_t caret;
    std::string caretPanel;
    std::string sizePanel;
    int line;
};

TEST_F(CaretStatus, ShowsTheCaretAndTheSizeOfTheText)
{
    const std::string tenLines = "L01\r\nL02\r\nL03\r\nL04\r\nL05\r\nL06\r\nL07\r\nL08\r\nL09\r\nL10\r\n";
    // clang-format off
    const StatusCase cases[] = {
        {"empty text", "", 0, 0, "1行 1桁", "全0行 0文字", 1},
        {"caret after the final break", "abc\r\n", 5, 5, "2行 1桁", "全1行 5文字", 2},
        {"two lines, no final break", "ab\r\ncd", 6, 6, "2行 3桁", "全2行 6文字", 2},
        {"full-width characters count two bytes", "\x82\xa0\x82\xa2", 4, 4, "1行 5桁", "全1行 4文字", 1},
        {"third line after its second letter", "one\r\ntwo\r\nthree", 12, 12, "3行 3桁", "全3行 15文字", 3},
        {"selection from line 5 down to 8", tenLines, 21, 37, "5行 2桁", "全10行 50文字", 5},
        {"selection from line 8 up to 5", tenLines, 37, 21, "5行 2桁", "全10行 50文字", 5},
        {"selection made backwards in a line", "abcdef", 4, 1, "1行 2桁", "全1行 6文字", 1},
        {"lone LF counts as CR LF", "ab\ncd", 3, 3, "2行 1桁", "全2行 6文字", 2},
        {"lone CR counts as CR LF", "ab\rcd", 5, 5, "2行 3桁", "全2行 6文字", 2},
        {"half-width katakana and a broken byte", "x\r\n\xb1\x82", 5, 5, "2行 3桁", "全2行 5文字", 2},
        {"non-standard pair counts two", "\xee\xef" "a", 2, 2, "1行 3桁", "全1行 3文字", 1},
        {"empty lines only", "\r\n\r\n", 2, 2, "2行 1桁", "全2行 4文字", 2},
    };
    // clang-format on
    auto& f = makeForm();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        place(c.text, c.anchor, c.caret);
        EXPECT_EQ(panel(0), c.caretPanel);
        EXPECT_EQ(panel(1), c.sizePanel);
        EXPECT_EQ(panel(2), "");
        EXPECT_EQ(f.CaretLineNumber, c.line);
    }
}

// Large counts must not be cut: the panels grow to their text, and go back to
// their designed widths (never narrower) for short texts.
TEST_F(CaretStatus, PanelsGrowToFitLargeCountsButNotBelowTheirDesignedWidths)
{
    const int designed[] = {100, 140, 50};
    makeForm();
    const auto fits = [](QLabel* panel) {
        return panel->contentsRect().width() >= panel->fontMetrics().horizontalAdvance(panel->text());
    };
    place("ab\r\n", 0, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(form->StatusPanels[i]->width(), designed[i]) << i;

    // 300,000 lines of 75 bytes, the caret on the last line after 73 bytes.
    std::string big;
    for (int i = 0; i < 300000; ++i)
        big += std::string(73, 'x') + "\r\n";
    place(big, big.size() - 2, big.size() - 2);
    QApplication::processEvents();  // the status bar's layout follows its panels' new texts
    EXPECT_EQ(panel(0), "300000行 74桁");
    EXPECT_EQ(panel(1), "全300000行 22500000文字");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(fits(form->StatusPanels[i])) << form->StatusPanels[i]->width();
        EXPECT_GE(form->StatusPanels[i]->width(), designed[i]);
    }
    EXPECT_GT(form->StatusPanels[1]->width(), designed[1]);

    place("ab\r\n", 0, 0);
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(form->StatusPanels[i]->width(), designed[i]) << i;
}

TEST_F(CaretStatus, TheFirstRefreshHappensWhileTheWindowIsBuilt)
{
    // Not shown: no notification from the editor yet, only the constructor's refresh.
    auto& f = makeForm(QString(), false);
    EXPECT_EQ(panel(0), "1行 1桁");
    EXPECT_EQ(panel(1), "全0行 0文字");
    EXPECT_EQ(panel(2), "");
    EXPECT_EQ(f.CaretLineNumber, 1);
}

TEST_F(CaretStatus, SaveCommandsAreEnabledOnlyWhileThereIsText)
{
    auto& f = makeForm();
    QApplication::processEvents();
    EXPECT_FALSE(f.ActionSave->isEnabled());
    EXPECT_FALSE(f.ActionSaveAs->isEnabled());

    QTest::keyClicks(f.MainEdit, u"x"_s);
    QApplication::processEvents();
    ASSERT_EQ(text(), "x");
    EXPECT_TRUE(f.ActionSave->isEnabled());
    EXPECT_TRUE(f.ActionSaveAs->isEnabled());

    QTest::keyClick(f.MainEdit, Qt::Key_Backspace);
    QApplication::processEvents();
    ASSERT_EQ(text(), "");
    EXPECT_FALSE(f.ActionSave->isEnabled());
    EXPECT_FALSE(f.ActionSaveAs->isEnabled());
}

// Typed text and the save key that follows it before the editor paints: the
// save commands are enabled by then, and the key reaches them.
TEST_F(CaretStatus, TheSaveKeysSeeTheTextTypedJustBefore)
{
    for (const auto key : {QKeyCombination(Qt::CTRL | Qt::Key_S), Qt::CTRL | Qt::ALT | Qt::Key_S}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        auto& f = makeForm();
        f.MainEdit->setFocus();
        QApplication::processEvents();
        ASSERT_FALSE(f.ActionSave->isEnabled());
        ui.chooseFile(std::nullopt);
        QTest::keyClicks(f.MainEdit, u"x"_s);
        QTest::keyClick(f.MainEdit, key.key(), key.keyboardModifiers());
        // Without a file name both ask for one.
        EXPECT_EQ(ui.fileDialogs().size(), 1u);
        EXPECT_EQ(panel(1), "全1行 1文字");
        form.reset();
        ui.clearRecords();
    }
}

// Every way the text or the caret changes reaches the handler: each step starts
// from blank panels and must leave them refreshed.
TEST_F(CaretStatus, EveryKindOfChangeRefreshesTheStatus)
{
    auto& f = makeForm();
    place("one\r\ntwo\r\nthree", 15, 15);
    QClipboard* clipboard = QApplication::clipboard();

    const auto clickAt = [&](std::size_t offset) {
        const long pos = positionOf("one\r\ntwo\r\nthree", offset);
        const int x = int(f.MainEdit->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, pos));
        const int y = int(f.MainEdit->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, pos));
        const int height = int(f.MainEdit->SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL));
        QTest::mouseClick(f.MainEdit->viewport(), Qt::LeftButton, {}, QPoint(x + 1, y + height / 2));
    };
    const struct {
        const char* name;
        std::function<void()> act;
        std::string caretPanel;
        std::string sizePanel;
        bool saveEnabled;
    } steps[] = {
        {"typing", [&] { QTest::keyClicks(f.MainEdit, u"!"_s); }, "3行 7桁", "全3行 16文字", true},
        {"deleting", [&] { QTest::keyClick(f.MainEdit, Qt::Key_Backspace); }, "3行 6桁", "全3行 15文字", true},
        {"a mouse click", [&] { clickAt(6); }, "2行 2桁", "全3行 15文字", true},
        {"pasting",
         [&] {
             clipboard->setText(u"あ\n"_s);
             f.ActionEditPaste->trigger();
         },
         "3行 1桁", "全4行 19文字", true},
        {"undoing", [&] { f.ActionEditUndo->trigger(); }, "2行 2桁", "全3行 15文字", true},
        {"selecting all", [&] { f.ActionEditSelectAll->trigger(); }, "1行 1桁", "全3行 15文字", true},
        {"cutting", [&] { f.ActionEditCut->trigger(); }, "1行 1桁", "全0行 0文字", false},
        {"pasting back", [&] { f.ActionEditPaste->trigger(); }, "3行 6桁", "全3行 15文字", true},
        {"moving by key", [&] { QTest::keyClick(f.MainEdit, Qt::Key_Up); }, "2行 4桁", "全3行 15文字", true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        blankPanels();
        s.act();
        QApplication::processEvents();
        EXPECT_EQ(panel(0), s.caretPanel);
        EXPECT_EQ(panel(1), s.sizePanel);
        EXPECT_EQ(panel(2), "");
        EXPECT_EQ(f.CaretLineNumber, std::stoi(s.caretPanel));
        EXPECT_EQ(f.ActionSave->isEnabled(), s.saveEnabled);
        EXPECT_EQ(f.ActionSaveAs->isEnabled(), s.saveEnabled);
    }
}

TEST_F(CaretStatus, EditCommandsHandTheirWorkToTheEditor)
{
    auto& f = makeForm();
    QClipboard* clipboard = QApplication::clipboard();
    const std::string lines = "one\r\n\x82\xa0\x82\xa2\r\n";  // "あい" on line 2

    // Nothing selected: cut and copy leave the clipboard and the text alone.
    place(lines, 2, 2);
    clipboard->setText(u"kept"_s);
    f.ActionEditCut->trigger();
    f.ActionEditCopy->trigger();
    EXPECT_EQ(clipboard->text().toStdString(), "kept");
    EXPECT_EQ(text(), lines);

    place(lines, 5, 9);
    f.ActionEditCopy->trigger();
    EXPECT_EQ(clipboard->text().toStdString(), "あい");
    EXPECT_EQ(text(), lines);

    f.ActionEditCut->trigger();
    EXPECT_EQ(clipboard->text().toStdString(), "あい");
    EXPECT_EQ(text(), "one\r\n\r\n");

    f.ActionEditPaste->trigger();
    f.ActionEditPaste->trigger();
    EXPECT_EQ(text(), "one\r\n\x82\xa0\x82\xa2\x82\xa0\x82\xa2\r\n");

    // No text on the clipboard: paste does nothing.
    clipboard->clear();
    f.ActionEditPaste->trigger();
    EXPECT_EQ(text(), "one\r\n\x82\xa0\x82\xa2\x82\xa0\x82\xa2\r\n");

    f.ActionEditSelectAll->trigger();
    EXPECT_EQ(f.MainEdit->SendScintilla(Sci::SCI_GETSELECTIONSTART), 0);
    EXPECT_EQ(f.MainEdit->SendScintilla(Sci::SCI_GETSELECTIONEND), f.MainEdit->SendScintilla(Sci::SCI_GETLENGTH));

    // One step per Undo; the load itself is never taken back.
    f.ActionEditUndo->trigger();
    EXPECT_EQ(text(), "one\r\n\x82\xa0\x82\xa2\r\n");
    f.ActionEditUndo->trigger();
    EXPECT_EQ(text(), "one\r\n\r\n");
    f.ActionEditUndo->trigger();
    f.ActionEditUndo->trigger();
    EXPECT_EQ(text(), lines);

    for (QAction* a : {f.ActionEditCut, f.ActionEditCopy, f.ActionEditPaste, f.ActionEditSelectAll, f.ActionEditUndo})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

// Hands the window a progress dialog for the test's length; the other tests' windows have none.
struct ProgressFormInPlace {
    ProgressFormInPlace(Ui& ui, TMainForm& form) : dialog(ui), form(form) { form.useProgressDialog(&dialog); }
    TProgressForm dialog;
    TMainForm& form;
    ~ProgressFormInPlace() { form.useProgressDialog(nullptr); }
    void setFastMode(bool on)
    {
        // Only the box's state matters here, not what its click handler asks.
        const QSignalBlocker quiet(dialog.cbMoreSpeed);
        dialog.cbMoreSpeed->setChecked(on);
    }
};

TEST_F(CaretStatus, FastModeLeavesTheStatusAndTheSaveCommandsAlone)
{
    auto& f = makeForm();
    ProgressFormInPlace progress(ui, f);
    place("a\r\nb\r\nc", 0, 0);
    ASSERT_EQ(f.CaretLineNumber, 1);  // the dialog exists, fast mode off: refreshed

    place("", 0, 0);
    ASSERT_FALSE(f.ActionSave->isEnabled());
    progress.setFastMode(true);
    place("a\r\nb\r\nc", 5, 5);
    EXPECT_EQ(panel(0), "-");
    EXPECT_EQ(panel(1), "-");
    EXPECT_EQ(f.CaretLineNumber, -1);
    EXPECT_FALSE(f.ActionSave->isEnabled());
    EXPECT_FALSE(f.ActionSaveAs->isEnabled());

    // The next selection change after fast mode brings everything up to date.
    progress.setFastMode(false);
    f.MainEdit->SendScintilla(Sci::SCI_GOTOPOS, 4UL);
    QApplication::processEvents();
    EXPECT_EQ(panel(0), "2行 2桁");
    EXPECT_EQ(panel(1), "全3行 7文字");
    EXPECT_EQ(f.CaretLineNumber, 2);
    EXPECT_TRUE(f.ActionSave->isEnabled());
}

// The figures by a full pass over the editor's text.
struct Recount {
    long long bytes;
    long long lines;
};

Recount recount(const TextEditor& editor)
{
    const std::string_view utf8 = editor.utf8();
    std::string normalized;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r' || utf8[i] == '\n') {
            normalized += "\r\n";
            if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
        } else {
            normalized += utf8[i];
        }
    }
    return {static_cast<long long>(cp932::byteLength(normalized)), editor.lineCountOfText()};
}

std::string utf8Of(char32_t c) { return hemlet::test::utf8Of(std::u32string_view(&c, 1)); }

TEST_F(CaretStatus, KeptCountsEqualAFullRecountAfterRandomEdits)
{
    auto& f = makeForm();
    TextEditor& e = *f.MainEdit;
    // clang-format off
    const std::string alphabet[] = {
        "a", " ", "\r", "\n", "\r\n", utf8Of(U'あ'), utf8Of(U'漢'), utf8Of(U'ｱ'), utf8Of(U'😀'),
        utf8Of(cp932::kBrokenByteBase + 0x80), utf8Of(cp932::kBrokenByteBase + 0xA1),
        utf8Of(cp932::kBrokenByteBase + 0xFF), utf8Of(cp932::kNonStandardPairBase + 0xEEEF),
    };
    // clang-format on
    std::mt19937 random(932);
    const auto pick = [&](long n) { return std::uniform_int_distribution<long>(0, n)(random); };
    // A character boundary at or after a random position (CR LF may be split).
    const auto boundary = [&](long pos) {
        const long length = e.SendScintilla(Sci::SCI_GETLENGTH);
        while (pos < length && (e.SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(pos)) & 0xC0) == 0x80)
            ++pos;
        return pos;
    };
    const auto piece = [&] {
        std::string s;
        for (long n = 1 + pick(4); n > 0; --n)
            s += alphabet[pick(long(std::size(alphabet)) - 1)];
        return s;
    };
    // One edit of every kind the editor knows: insertion, deletion, a replaced
    // selection, undo, redo, a reload, and the keys that delete.
    const auto edit = [&] {
        const long length = e.SendScintilla(Sci::SCI_GETLENGTH);
        switch (pick(9)) {
        case 0:
        case 1:
        case 2:
            e.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(boundary(pick(length))), piece().c_str());
            break;
        case 3:
        case 4: {
            const long from = boundary(pick(length));
            const long to = boundary(std::min(length, from + pick(8)));
            e.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(from), to - from);
            break;
        }
        case 5:
            e.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(boundary(pick(length))),
                            boundary(pick(length)));
            e.SendScintilla(Sci::SCI_REPLACESEL, piece().c_str());
            break;
        case 6: e.SendScintilla(Sci::SCI_UNDO); break;
        case 7: e.SendScintilla(Sci::SCI_REDO); break;
        case 8: {
            std::string bytes;
            for (long n = pick(12); n > 0; --n)
                bytes += char(pick(255));
            e.setBytes(bytes);
            break;
        }
        default:
            e.SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(boundary(pick(length))));
            QTest::keyClick(&e, Qt::Key_Backspace);
            QTest::keyClick(&e, Qt::Key_Delete);
            break;
        }
    };
    // The editor's reports of its changes, replayed on a copy of its text.
    std::string replayed = std::string(e.utf8());
    const auto replay =
        QObject::connect(&e, &TextEditor::textModified, [&](qint64 at, std::string_view utf8, bool inserted) {
            if (inserted)
                replayed.insert(std::size_t(at), utf8);
            else
                replayed.erase(std::size_t(at), utf8.size());
        });

    e.setBytes("start\r\n\x82\xa0\x85\x40\r");
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        // Often several edits come before the counts are read again.
        for (long n = 1 + pick(2); n > 0; --n)
            edit();
        const Recount want = recount(e);
        ASSERT_EQ(e.tally().bytes(), want.bytes);
        ASSERT_EQ(e.tally().lines(), want.lines);
        ASSERT_EQ(replayed, e.utf8());
        if (step % 50 == 0) {
            QApplication::processEvents();
            EXPECT_EQ(panel(1), "全" + std::to_string(want.lines) + "行 " + std::to_string(want.bytes) + "文字");
        }
    }
    QObject::disconnect(replay);
}

}  // namespace
