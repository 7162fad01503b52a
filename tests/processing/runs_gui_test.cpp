// The addition and deletion runs in the real main window: validation,
// confirmation, ranges, progress, abort and fast mode, and what the editor
// holds afterwards.
#include <QTest>
#include <QWindow>
#include <algorithm>

#include "processing/run_fixture.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// n lines "line1" ... "lineN", each with CR LF.
std::string numberedLines(int n)
{
    // For n = 2 the text is "line1\r\nline2\r\n". The last line has its break too, yet the runs
    // count n lines and not n + 1: with 100 lines the progress test below sees no step for the
    // empty place after the final break.
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += "line" + std::to_string(i) + "\r\n";
    return text;
}

// Common tail of the addition and the deletion confirmation. It starts with the verb ending that
// closes the sentence, so the expected messages put their pieces directly in front of it.
const QString kStart = u"します。\n\n開始しますか？"_s;

}  // namespace

using AdditionRun = RunTest;
using DeletionRun = RunTest;
using RunProgress = RunTest;

// ---- Addition: validation and confirmation ------------------------------------

TEST_F(AdditionRun, MissingStringsWarnRestoreTheBoxesAndMoveTheFocus)
{
    // The field that gets the focus follows the left box alone: ticked leads to EditAddLeft,
    // unticked to EditAddRight, whatever the two fields hold.
    const struct {
        bool left, right;
        QString leftText, rightText;
        const char* focus;
    } cases[] = {
        {true, true, {}, {}, "EditAddLeft"},
        {false, true, {}, {}, "EditAddRight"},
        {true, false, {}, u"end"_s, "EditAddLeft"},  // the end string is not used while its box is off
        {false, false, u"head"_s, u"end"_s, "EditAddRight"},
    };
    // One window serves all the cases. That works because a refused run leaves the text as it was,
    // and each round sets both fields and both boxes anew.
    auto& f = open("a\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        // Drops the box of the case before, so that the count of one below speaks of this case
        // alone.
        ui.clearRecords();
        f.EditAddLeft->setText(c.leftText);
        f.EditAddRight->setText(c.rightText);
        f.cbAddLeft->setChecked(c.left);
        f.cbAddRight->setChecked(c.right);
        // The focus starts in the editor, so finding it in a field afterwards proves that the run
        // moved it.
        f.MainEdit->setFocus();
        f.ActionDoAddsExecute(f.ActionDoAdds);
        ASSERT_EQ(ui.boxes().size(), 1u);
        const BoxRequest& box = ui.boxes()[0].request;
        EXPECT_EQ(box.text, u"追加したい文字列を入力して下さい。"_s);
        EXPECT_EQ(box.title, u"入力不足"_s);
        EXPECT_EQ(box.icon, BoxIcon::Warning);
        EXPECT_EQ(box.buttons, BoxButtons::Ok);
        // Must be an ASSERT: the next line dereferences the focus widget.
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.focus);
        // A run that goes ahead switches off a ticked head box whose field is empty, as the next
        // test shows. A refused run must leave both boxes as the person set them.
        EXPECT_EQ(f.cbAddLeft->isChecked(), c.left);
        EXPECT_EQ(f.cbAddRight->isChecked(), c.right);
        EXPECT_FALSE(progress->isVisible());
        EXPECT_EQ(text(), "a\r\n");
    }
}

TEST_F(AdditionRun, ConfirmationNamesTheSidesInUse)
{
    const struct {
        QString head, end;
        bool leftBox;
        QString message;
        std::string after;
    } cases[] = {
        {u"X"_s, u"Y"_s, true, u"行頭へ「 X 」を追加し、行末へ「 Y 」を追加"_s + kStart, "XaY\r\n"},
        {u" > "_s, {}, true, u"行頭へ「  >  」を追加"_s + kStart, " > a\r\n"},
        // A ticked head box with an empty field is switched off and stays off.
        {{}, u"<br>"_s, true, u"行末へ「 <br> 」を追加"_s + kStart, "a<br>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // The recorded steps outlive the window: without this, those of the previous case's
        // completed run would break the check that No shows no dialog.
        pumped.clear();
        auto& f = open("a\r\n");
        f.EditAddLeft->setText(c.head);
        f.EditAddRight->setText(c.end);
        f.cbAddLeft->setChecked(c.leftBox);
        // The end box follows its text, so only the head can be ticked with an empty field, as in
        // the third case.
        f.cbAddRight->setChecked(!c.end.isEmpty());
        ui.clearRecords();

        // The answer has to be queued before the call, because the box is shown and the run
        // completed before ActionDoAddsExecute returns.
        ui.answer(Answer::No);
        f.ActionDoAddsExecute(f.ActionDoAdds);
        ASSERT_EQ(ui.boxes().size(), 1u);
        const BoxRequest& box = ui.boxes()[0].request;
        EXPECT_EQ(box.text, c.message);
        EXPECT_EQ(box.title, u"実行確認"_s);
        EXPECT_EQ(box.icon, BoxIcon::Question);
        EXPECT_EQ(box.buttons, BoxButtons::YesNo);
        EXPECT_EQ(box.defaultButton, Answer::Yes);
        // No changes nothing and shows no dialog.
        EXPECT_EQ(text(), "a\r\n");
        EXPECT_FALSE(f.modified());
        EXPECT_TRUE(pumped.empty());

        // The same window runs again after the refusal, so this also shows that No leaves nothing
        // behind that changes the next confirmation or run.
        ui.answer(Answer::Yes);
        f.ActionDoAddsExecute(f.ActionDoAdds);
        EXPECT_EQ(text(), c.after);
        EXPECT_TRUE(f.modified());
        EXPECT_EQ(f.cbAddLeft->isChecked(), !c.head.isEmpty());
        EXPECT_EQ(ui.boxes().size(), 2u);  // a completed run says nothing
        form.reset();
    }
}

TEST_F(AdditionRun, CharactersCodePage932CannotHoldRefuseTheRunBeforeItsConfirmation)
{
    // No answer is queued for either run of this test: the warning takes the place of the
    // confirmation, and the single box recorded each time shows that the question was not asked.
    auto& f = open("ab\r\ncd\r\n");
    setAddition(u"😀"_s, u"x"_s);
    f.ActionDoAddsExecute(f.ActionDoAdds);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text,
              u"「行頭へ追加」の文字列に、Shift-JIS で表せない文字「😀」(U+1F600) があります。\n"
              u"この文字を除いてから実行して下さい。"_s);
    EXPECT_EQ(ui.boxes()[0].request.title, u"変換できない文字"_s);
    EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Warning);
    // The focus goes to the field that holds the character, so it can be corrected there.
    EXPECT_EQ(QApplication::focusWidget(), f.EditAddLeft);

    // A line of the range: its line and column are named; lines outside the range do not matter.
    setAddition(u"x"_s, {});
    // The text is put in as UTF-8 through Scintilla itself, since é and ü have no bytes in code
    // page 932, the encoding in which the other tests pass and compare their text.
    f.MainEdit->SendScintilla(QsciScintillaBase::SCI_SETTEXT, "ab\r\ncé\tf\r\nü\r\n");
    // Clears the flag after the text was replaced, so that the check below speaks of the run and
    // not of this preparation.
    f.setModified(false);
    caretToLine(2);
    f.rbAddToTop->setChecked(true);
    ui.clearRecords();
    f.ActionDoAddsExecute(f.ActionDoAdds);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text,
              u"2 行目の 2 文字目に、Shift-JIS で表せない文字「é」(U+00E9) があります。\n"
              u"この文字を除いてから実行して下さい。"_s);
    EXPECT_FALSE(f.modified());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(pumped.empty());
    // Compared as UTF-8, because code page 932 could not show that é and ü are still there.
    EXPECT_EQ(f.MainEdit->utf8(), "ab\r\ncé\tf\r\nü\r\n");
}

// ---- Addition: ranges and the text afterwards -------------------------------------

TEST_F(AdditionRun, ChangesOnlyTheLinesOfTheRangeKeepingEveryLineBreak)
{
    auto& f = open("a\nb\r\n\r\nc\nd\r\ne");
    setAddition(u"<"_s, u">"_s);
    caretToLine(3);
    const struct {
        QRadioButton* range;
        std::string after;
    } cases[] = {
        {f.rbAddToTop, "<a>\n<b>\r\n<>\r\nc\nd\r\ne"},
        {f.rbAddToEnd, "<a>\n<b>\r\n<<>>\r\n<c>\n<d>\r\n<e>"},
        {f.rbAddAll, "<<a>>\n<<b>>\r\n<<<>>>\r\n<<c>>\n<<d>>\r\n<<e>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        c.range->setChecked(true);
        ui.answer(Answer::Yes);
        f.ActionDoAddsExecute(f.ActionDoAdds);
        EXPECT_EQ(std::string(f.MainEdit->utf8()), c.after);
        EXPECT_EQ(f.CaretLineNumber, 3);  // the caret stays on its line
    }
}

TEST_F(AdditionRun, ALoneCarriageReturnEndsALineAsTheEditorShowsIt)
{
    auto& f = open("a\rb\r\nc");
    ASSERT_EQ(f.MainEdit->lineCountOfText(), 3);
    setAddition(u"#"_s, {});
    ui.answer(Answer::Yes);
    f.ActionDoAddsExecute(f.ActionDoAdds);
    // The lone CR comes out as CR LF. The engine by itself counts a lone CR as part of its line,
    // so it would otherwise see two lines here where the editor shows three, and "b" would get no
    // "#".
    EXPECT_EQ(text(), "#a\r\n#b\r\n#c");
    EXPECT_EQ(f.MainEdit->lineCountOfText(), 3);
}

TEST_F(AdditionRun, EmptyTextAndCaretAfterTheFinalBreak)
{
    const struct {
        const char* name;
        std::string text;
        bool caretAtEnd;
        bool withoutEmpty;
        // Index into the ranges array in the loop: 0 is the whole text, 1 from the caret, 2 up to
        // the caret. The table cannot hold the buttons themselves, since each case opens its own
        // window.
        int range;
        std::string after;
    } cases[] = {
        {"empty text, whole", "", false, false, 0, ""},
        {"empty text, from the caret", "", false, false, 1, ""},
        {"empty text, up to the caret", "", false, false, 2, "[]"},
        {"empty text, up to the caret, empty lines left out", "", false, true, 2, ""},
        {"after the final break, from the caret", "a\r\nb\r\n", true, false, 1, "a\r\nb\r\n"},
        {"after the final break, up to the caret", "a\r\nb\r\n", true, false, 2, "[a]\r\n[b]\r\n[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pumped.clear();
        auto& f = open(c.text);
        setAddition(u"["_s, u"]"_s);
        if (c.caretAtEnd)
            caretToEnd();
        f.cbAddWithoutEmpty->setChecked(c.withoutEmpty);
        QRadioButton* const ranges[] = {f.rbAddAll, f.rbAddToEnd, f.rbAddToTop};
        ranges[c.range]->setChecked(true);
        ui.answer(Answer::Yes);
        f.ActionDoAddsExecute(f.ActionDoAdds);
        EXPECT_EQ(text(), c.after);
        // For these additions the flag can be derived from the bytes. That does not hold for every
        // run: taking blanks off a line's end sets the flag even when the bytes stay the same.
        EXPECT_EQ(f.modified(), c.after != c.text);
        // The dialog came and went, even for an empty range, with no notice.
        EXPECT_GE(pumped.size(), 2u);
        EXPECT_EQ(pumped.front().label, u"0％"_s);
        EXPECT_FALSE(progress->isVisible());
        EXPECT_EQ(ui.boxes().size(), 1u);
        form.reset();
        ui.clearRecords();
    }
}

TEST_F(AdditionRun, LinesAlreadyCarryingAStringAndEmptyLinesCanBeLeftOut)
{
    // The head and the end are decided separately for each line. "PaS" has its head and gets only
    // the end; "aP" has P in the wrong place and gets both; a line of two blanks is not empty and
    // gets both too.
    auto& f = open("PaS\r\naP\r\n\r\nS\r\n  \r\n\x95\x5c\r\n");
    setAddition(u"P"_s, u"\\"_s);
    f.cbWithoutAlreadyAdded->setChecked(true);
    f.cbAddWithoutEmpty->setChecked(true);
    ui.answer(Answer::Yes);
    f.ActionDoAddsExecute(f.ActionDoAdds);
    // "表" ends in the byte of "\" but not with the character.
    EXPECT_EQ(text(), "PaS\\\r\nPaP\\\r\n\r\nPS\\\r\nP  \\\r\nP\x95\x5c\\\r\n");
}

TEST_F(AdditionRun, UndoDoesNotReachBehindARun)
{
    auto& f = open("b\r\n");
    type("a");
    // Makes sure there was something to undo before the run; otherwise the check after it would
    // prove nothing.
    ASSERT_TRUE(f.MainEdit->isUndoAvailable());
    setAddition(u">"_s, {});
    ui.answer(Answer::Yes);
    f.ActionDoAddsExecute(f.ActionDoAdds);
    EXPECT_EQ(text(), ">ab\r\n");
    EXPECT_FALSE(f.MainEdit->isUndoAvailable());
    // Undo is called in spite of the check above, to show that the text really stays and not only
    // that the editor reports no step.
    f.MainEdit->undo();
    EXPECT_EQ(text(), ">ab\r\n");
    EXPECT_TRUE(f.modified());
}

// Keys that come in a burst move the caret before the editor paints, and so
// before it reports the move: a run started then, by its key or its button,
// still takes the line the caret is on.
TEST_F(AdditionRun, ARunStartedBeforeTheEditorPaintsTakesTheCaretLineOfNow)
{
    const std::string six = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
    const struct {
        const char* name;
        int downs;
        bool toEnd;
        bool byKey;
        std::string after;
    } cases[] = {
        {"three down, from the caret, Ctrl+G", 3, true, true, "1\r\n2\r\n3\r\n#4\r\n#5\r\n#6\r\n"},
        {"two down, up to the caret, Ctrl+G", 2, false, true, "#1\r\n#2\r\n#3\r\n4\r\n5\r\n6\r\n"},
        {"five down, from the caret, the button", 5, true, false, "1\r\n2\r\n3\r\n4\r\n5\r\n#6\r\n"},
        {"one down, up to the caret, the button", 1, false, false, "#1\r\n#2\r\n3\r\n4\r\n5\r\n6\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& f = open(six);
        setAddition(u"#"_s, {});
        (c.toEnd ? f.rbAddToEnd : f.rbAddToTop)->setChecked(true);
        f.MainEdit->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(f.CaretLineNumber, 1);

        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(f.MainEdit, Qt::Key_Down);
        ui.answer(Answer::Yes);
        if (c.byKey)
            QTest::keyClick(f.MainEdit, Qt::Key_G, Qt::ControlModifier);
        else
            f.BtnDoAdd->click();
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(f.StatusPanels[0]->text(), u"%1行 1桁"_s.arg(c.downs + 1));
        form.reset();
        ui.clearRecords();
    }
}

// ---- Progress, abort and fast mode during a run -------------------------------------

TEST_F(RunProgress, FromTheCaretOnLine50Of100TheBarStartsHalfFull)
{
    auto& f = open(numberedLines(100));
    setAddition(u"#"_s, {});
    caretToLine(50);
    ASSERT_EQ(f.CaretLineNumber, 50);
    f.rbAddToEnd->setChecked(true);
    ui.answer(Answer::Yes);
    f.ActionDoAddsExecute(f.ActionDoAdds);
    // Start, 51 steps (lines 50 to 100), end.
    ASSERT_EQ(pumped.size(), 53u);
    EXPECT_EQ(pumped[0].label, u"0％"_s);
    // The position is the line's number in the whole text, not the count of lines done, so the
    // first step of this range already shows 50 of 100.
    EXPECT_EQ(pumped[1].position, 50);
    EXPECT_EQ(pumped[1].label, u"50％"_s);
    EXPECT_EQ(pumped[51].position, 100);
    EXPECT_EQ(pumped[51].label, u"100％"_s);
    EXPECT_EQ(progress->ProgressBar->maximum(), 100);
    EXPECT_EQ(text().substr(0, 7), "line1\r\n");
    EXPECT_NE(text().find("#line50\r\n"), std::string::npos);
    EXPECT_EQ(text().find("#line49"), std::string::npos);
}

TEST_F(RunProgress, AbortStopsAfterTheLineInWhoseStepTheClickCame)
{
    auto& f = open(numberedLines(300));
    setAddition(u"#"_s, {});
    onPump = [&] {
        if (progress->ProgressBar->value() == 10)
            progress->BtnAbort->click();
    };
    ui.answer(Answer::Yes);
    f.ActionDoAddsExecute(f.ActionDoAdds);
    const std::string after = text();
    EXPECT_NE(after.find("#line10\r\nline11\r\n"), std::string::npos);
    EXPECT_EQ(after.find("#line11"), std::string::npos);
    EXPECT_TRUE(f.modified());
    EXPECT_EQ(boxTexts(), (std::vector<QString>{u"行頭へ「 # 」を追加"_s + kStart, u"処理を中止しました。"_s}));

    // The next run starts with the flag cleared and goes to the end.
    onPump = [&] { EXPECT_FALSE(progress->abortTest()); };
    ui.answer(Answer::Yes);
    f.ActionDoAddsExecute(f.ActionDoAdds);
    EXPECT_NE(text().find("##line10\r\n#line11\r\n"), std::string::npos);
    EXPECT_NE(text().find("#line300\r\n"), std::string::npos);
    // The first confirmation, the abort notice and the second confirmation; the completed run adds
    // none.
    EXPECT_EQ(ui.boxes().size(), 3u);
}

TEST_F(RunProgress, EscInTheDialogAborts)
{
    auto& f = open(numberedLines(20));
    setAddition(u"#"_s, {});
    onPump = [&] {
        if (progress->ProgressBar->value() == 5)
            QTest::keyClick(progress->windowHandle(), Qt::Key_Escape);
    };
    ui.answer(Answer::Yes);
    f.ActionDoAddsExecute(f.ActionDoAdds);
    EXPECT_NE(text().find("#line5\r\nline6\r\n"), std::string::npos);
    EXPECT_EQ(ui.boxes().back().request.text, u"処理を中止しました。"_s);
}

TEST_F(RunProgress, FastModeRefusedAcceptedAndSwitchedOffMidRun)
{
    auto& f = open(numberedLines(450));
    setAddition(u"#"_s, {});
    // Each answer is queued just before its click, because switching fast mode on asks its
    // question within the click. Switching it off at 301 asks nothing and needs no answer.
    onPump = [&] {
        const int position = progress->ProgressBar->value();
        if (position == 3) {  // refused: nothing changes
            ui.answer(Answer::No);
            progress->cbMoreSpeed->click();
        } else if (position == 5) {
            ui.answer(Answer::Yes);
            progress->cbMoreSpeed->click();
        } else if (position == 301) {
            // The position for switching off must be one at which fast mode still calls the hook,
            // that is 101, 201 or 301. At 250, for example, the click would never come.
            progress->cbMoreSpeed->click();
        }
    };
    ui.answer(Answer::Yes);
    f.ActionDoAddsExecute(f.ActionDoAdds);

    std::vector<int> positions;
    for (const auto& p : pumped)
        positions.push_back(p.position);
    // Every step up to 5, then only the hundreds (index 100 is position 101),
    // then every step again after fast mode was switched off at 301.
    std::vector<int> want{0, 1, 2, 3, 4, 5, 101, 201, 301};
    // 9 entries up to 301, then 149 for 302 to 450 and one for the end, which repeats 450: 159 in
    // all.
    for (int p = 302; p <= 450; ++p)
        want.push_back(p);
    want.push_back(450);  // the end
    EXPECT_EQ(positions, want);
    const auto at302 = std::find_if(pumped.begin(), pumped.end(), [](const Pumped& p) { return p.position == 302; });
    ASSERT_NE(at302, pumped.end());
    EXPECT_EQ(at302->label, u"67％"_s);  // brought up to date at the first step after
    EXPECT_FALSE(at302->fast);
    // isHidden() asks about the bar itself. isVisible() would be false here in any case, because
    // the dialog has gone by the end of the run.
    EXPECT_FALSE(progress->ProgressBar->isHidden());
    EXPECT_EQ(ui.boxes().size(), 3u);  // the confirmation and the two questions
    EXPECT_NE(text().find("#line450\r\n"), std::string::npos);
}

TEST_F(RunProgress, TheMainWindowTakesNoInputAndCannotBeClosedDuringARun)
{
    auto& f = open(numberedLines(5));
    setAddition(u"#"_s, {});
    bool tried = false;
    onPump = [&] {
        if (tried || progress->ProgressBar->value() != 2)
            return;
        // Set before the attempts, so that this block is not entered again should one of them call
        // the hook. The ASSERT after the run makes sure the block was reached at all.
        tried = true;
        EXPECT_TRUE(f.runInProgress());
        EXPECT_EQ(QApplication::activeWindow(), progress.get());
        EXPECT_EQ(progress->windowHandle()->transientParent(), f.windowHandle());
        // The window manager's close, a close from code, the run's own key, typing.
        f.windowHandle()->close();
        f.close();
        QTest::keyClick(f.windowHandle(), Qt::Key_G, Qt::ControlModifier);
        QTest::keyClick(f.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        // Gives the typed letter its best chance of arriving: even with the editor asked to take
        // the focus, no "z" may appear in the text.
        f.MainEdit->setFocus();
        QTest::keyClick(f.windowHandle(), 'z');
        f.ActionDoAdds->trigger();
        EXPECT_TRUE(f.isVisible());
    };
    ui.answer(Answer::Yes);
    f.ActionDoAddsExecute(f.ActionDoAdds);
    ASSERT_TRUE(tried);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(ui.boxes().size(), 1u);  // no second confirmation, no save question
    // One "#" on each line and no "z": neither the second start nor the typing got through.
    EXPECT_EQ(text(), "#line1\r\n#line2\r\n#line3\r\n#line4\r\n#line5\r\n");
    EXPECT_FALSE(f.runInProgress());

    // Afterwards the window has the focus back and takes its input again.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f, 2000));
    // The run left the text modified, so closing asks whether to save. No lets the window close
    // without saving.
    ui.answer(Answer::No);
    QTest::keyClick(f.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(f.isVisible());
}

// ---- Deletion -----------------------------------------------------------------------

TEST_F(DeletionRun, MissingStringOrCountWarnsAndChangesNothing)
{
    const QString missingString = u"削除したい文字列を入力して下さい。"_s;
    const QString missingCount = u"削除したい文字数を指定して下さい。"_s;
    enum Mode { Blanks, Number, String };
    const struct {
        const char* name;
        bool left;
        Mode leftMode;
        // Goes into the count field in Number mode and into the string field in the other two. In
        // Blanks mode it is empty and plays no part.
        QString leftText;
        bool right;
        Mode rightMode;
        QString rightText;
        QString want;
    } cases[] = {
        {"head string empty", true, String, {}, false, Blanks, {}, missingString},
        {"head count empty", true, Number, {}, false, Blanks, {}, missingCount},
        {"head count zero", true, Number, u"0"_s, false, Blanks, {}, missingCount},
        {"head count negative", true, Number, u"-5"_s, false, Blanks, {}, missingCount},
        {"end side decides when both fail", true, String, {}, true, Number, {}, missingCount},
        {"end side decides, the other way", true, Number, u"0"_s, true, String, {}, missingString},
        {"a passing end side leaves the head complaint", true, String, {}, true, Number, u"2"_s, missingString},
        {"an end side that is off is not looked at", true, Number, {}, false, String, {}, missingCount},
    };
    auto& f = open("abc\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clearRecords();
        f.cbDelLeft->setChecked(c.left);
        (c.leftMode == Number   ? f.rbDelNumLeft
         : c.leftMode == String ? f.rbDelStringLeft
                                : f.rbDelSpaceLeft)
            ->setChecked(true);
        (c.leftMode == Number ? f.EditDelNumLeft : f.EditDelStringLeft)->setText(c.leftText);
        f.cbDelRight->setChecked(c.right);
        (c.rightMode == Number   ? f.rbDelNumRight
         : c.rightMode == String ? f.rbDelStringRight
                                 : f.rbDelSpaceRight)
            ->setChecked(true);
        (c.rightMode == Number ? f.EditDelNumRight : f.EditDelStringRight)->setText(c.rightText);
        f.MainEdit->setFocus();
        f.ActionDoDelsExecute(f.ActionDoDels);
        // One box even when both sides fail, so one complaint has to win: that of the end side if
        // it has one, otherwise that of the head. No answer is queued, as no confirmation may
        // follow.
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes()[0].request.text, c.want);
        EXPECT_EQ(ui.boxes()[0].request.title, u"入力不足"_s);
        EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Warning);
        EXPECT_EQ(ui.boxes()[0].request.buttons, BoxButtons::Ok);
        EXPECT_EQ(f.cbDelLeft->isChecked(), c.left);
        EXPECT_EQ(f.cbDelRight->isChecked(), c.right);
        // Unlike the addition's warning for missing strings, this one leaves the focus where it
        // was.
        EXPECT_EQ(QApplication::focusWidget(), f.MainEdit);
        EXPECT_TRUE(pumped.empty());
        EXPECT_EQ(text(), "abc\r\n");
    }
}

TEST_F(DeletionRun, ConfirmationIsBuiltPieceByPiece)
{
    enum Mode { Blanks, Number, String };
    const struct {
        const char* name;
        bool left;
        Mode leftMode;
        QString leftText;
        bool right;
        Mode rightMode;
        QString rightText;
        bool empty;
        // The pieces come in the order head, end, empty lines, and a side or option that is off
        // leaves no trace in the sentence.
        QString message;
        // In the first case " a;" loses its blank and its ";", while "b ;" keeps the blank before
        // the ";" since the end side takes only the string. With "03" both filled lines, three
        // characters long, become empty but stay, because deleting empty lines is off. In the last
        // case "b ;" does not begin with a blank and loses only its last character.
        std::string after;
    } cases[] = {
        {"blanks, end string, empty lines",
         true,
         Blanks,
         {},
         true,
         String,
         u";"_s,
         true,
         u"行頭から空白文字を削除し、行末から「;」を削除し、空行を削除"_s + kStart,
         "a\r\nb \r\n"},
        {"only empty lines", false, Blanks, {}, false, Blanks, {}, true, u"空行を削除"_s + kStart, " a;\r\nb ;\r\n"},
        {"a count as typed",
         true,
         Number,
         u"03"_s,
         false,
         Blanks,
         {},
         false,
         u"行頭から03文字を削除"_s + kStart,
         "\r\n\r\n\r\n"},
        {"end count and head string", true, String, u" "_s, true, Number, u"1"_s, false,
         u"行頭から「 」を削除し、行末から1文字を削除"_s + kStart, "a\r\n\r\nb \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, since the Yes run changes the text. The No run before it
        // must leave exactly this text.
        auto& f = open(" a;\r\n\r\nb ;\r\n");
        f.cbDelLeft->setChecked(c.left);
        (c.leftMode == Number   ? f.rbDelNumLeft
         : c.leftMode == String ? f.rbDelStringLeft
                                : f.rbDelSpaceLeft)
            ->setChecked(true);
        (c.leftMode == Number ? f.EditDelNumLeft : f.EditDelStringLeft)->setText(c.leftText);
        f.cbDelRight->setChecked(c.right);
        (c.rightMode == Number   ? f.rbDelNumRight
         : c.rightMode == String ? f.rbDelStringRight
                                 : f.rbDelSpaceRight)
            ->setChecked(true);
        (c.rightMode == Number ? f.EditDelNumRight : f.EditDelStringRight)->setText(c.rightText);
        f.cbDelEmptyLine->setChecked(c.empty);
        ui.clearRecords();

        ui.answer(Answer::No);
        f.ActionDoDelsExecute(f.ActionDoDels);
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes()[0].request.text, c.message);
        EXPECT_EQ(ui.boxes()[0].request.title, u"実行確認"_s);
        EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Question);
        EXPECT_EQ(ui.boxes()[0].request.buttons, BoxButtons::YesNo);
        EXPECT_EQ(ui.boxes()[0].request.defaultButton, Answer::Yes);
        EXPECT_EQ(text(), " a;\r\n\r\nb ;\r\n");
        EXPECT_FALSE(f.modified());

        ui.answer(Answer::Yes);
        f.ActionDoDelsExecute(f.ActionDoDels);
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(ui.boxes().size(), 2u);
        form.reset();
    }
}

TEST_F(DeletionRun, EmptyLinesGoOnlyInsideTheRangeAndTheCaretKeepsItsLine)
{
    // Lines 2 and 3 empty, the caret on line 5, "up to the caret": lines 1, 4 and 5
    // become 1 to 3; the empty line just below the range stays.
    auto& f = open("one\r\n\r\n\r\nfour\r\nfive\r\n\r\nseven\r\n");
    f.cbDelEmptyLine->setChecked(true);
    f.rbDelToTop->setChecked(true);
    caretToLine(5);
    ui.answer(Answer::Yes);
    f.ActionDoDelsExecute(f.ActionDoDels);
    EXPECT_EQ(text(), "one\r\nfour\r\nfive\r\n\r\nseven\r\n");
    EXPECT_EQ(f.CaretLineNumber, 3);
    // As after an addition, the run cannot be undone, even though whole lines have gone.
    EXPECT_FALSE(f.MainEdit->isUndoAvailable());
    // The progress maximum stays at the range's end; the last step names the line now at 3.
    EXPECT_EQ(progress->ProgressBar->maximum(), 5);
    EXPECT_EQ(pumped.back().position, 3);
}

TEST_F(DeletionRun, AbortInTheFirstPassDeletesNoEmptyLine)
{
    auto& f = open(" a\r\n\r\n b\r\n\r\n c\r\n");
    f.cbDelLeft->setChecked(true);
    f.rbDelSpaceLeft->setChecked(true);
    f.cbDelEmptyLine->setChecked(true);
    // Empty lines make no step in the first pass, so the bar goes from 1 to 3 and the click falls
    // on " b".
    onPump = [&] {
        if (progress->ProgressBar->value() == 3)
            progress->BtnAbort->click();
    };
    ui.answer(Answer::Yes);
    f.ActionDoDelsExecute(f.ActionDoDels);
    // The empty lines go in a second pass, which an abort in the first one prevents: " a" and " b"
    // have lost their blanks, " c" has not, and both empty lines are still there.
    EXPECT_EQ(text(), "a\r\n\r\nb\r\n\r\n c\r\n");
    EXPECT_EQ(ui.boxes().back().request.text, u"処理を中止しました。"_s);
}

TEST_F(DeletionRun, EndStringsMatchWholeCharactersAndOnlyReplacedLinesSetTheModifiedFlag)
{
    // "表" is 95 5C: its second byte is not the backslash at the end of a line.
    auto& f = open("\x95\x5c\r\n\x83\x5c\r\n\x95\x5c\\\r\n");
    // Only the third line ends in a real backslash and loses it. Comparing bytes would also cut
    // the 5C off the first two lines and leave half a character on each.
    f.cbDelRight->setChecked(true);
    f.rbDelStringRight->setChecked(true);
    f.EditDelStringRight->setText(u"\\"_s);
    ui.answer(Answer::Yes);
    f.ActionDoDelsExecute(f.ActionDoDels);
    EXPECT_EQ(text(), "\x95\x5c\r\n\x83\x5c\r\n\x95\x5c\r\n");
    EXPECT_TRUE(f.modified());

    // A string found nowhere replaces no line: the text stays unmodified.
    f.setModified(false);
    f.EditDelStringRight->setText(u"zz"_s);
    ui.answer(Answer::Yes);
    f.ActionDoDelsExecute(f.ActionDoDels);
    EXPECT_EQ(text(), "\x95\x5c\r\n\x83\x5c\r\n\x95\x5c\r\n");
    EXPECT_FALSE(f.modified());

    // Blanks off the end replace every line, even with the same bytes.
    f.rbDelSpaceRight->setChecked(true);
    // The flag is still off from the check above, so this run alone must set it. No line here has
    // a blank at its end to lose.
    ui.answer(Answer::Yes);
    f.ActionDoDelsExecute(f.ActionDoDels);
    EXPECT_EQ(text(), "\x95\x5c\r\n\x83\x5c\r\n\x95\x5c\r\n");
    EXPECT_TRUE(f.modified());
}

TEST_F(DeletionRun, AStringFieldCodePage932CannotHoldIsNamed)
{
    auto& f = open("ab\r\n");
    f.cbDelLeft->setChecked(true);
    f.rbDelStringLeft->setChecked(true);
    f.EditDelStringLeft->setText(u"a\u00e9"_s);
    // No answer is queued: the refusal comes before the confirmation. The message names the field
    // and the character but no line or column, as it does for a character in the text.
    f.ActionDoDelsExecute(f.ActionDoDels);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text,
              u"「行頭から削除」の文字列に、Shift-JIS で表せない文字「é」(U+00E9) があります。\n"
              u"この文字を除いてから実行して下さい。"_s);
    // Here the focus does move to the field, while the deletion's warning for an empty string or
    // count leaves it in the editor.
    EXPECT_EQ(QApplication::focusWidget(), f.EditDelStringLeft);
    EXPECT_EQ(text(), "ab\r\n");

    // With its side off, the same string is not looked at.
    f.cbDelLeft->setChecked(false);
    // The head field still holds é while only the end side is on, so the run has to go through.
    f.cbDelRight->setChecked(true);
    f.rbDelNumRight->setChecked(true);
    f.EditDelNumRight->setText(u"1"_s);
    ui.answer(Answer::Yes);
    f.ActionDoDelsExecute(f.ActionDoDels);
    // One character off the end turns "ab" into "a", which shows that the run took place.
    EXPECT_EQ(text(), "a\r\n");
}
