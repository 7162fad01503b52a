// The progress dialog on its own: its look, fast mode, the abort button and
// Esc, the four operations of the protocol.
#include <QCloseEvent>
#include <QTest>

#include "processing/run_fixture.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kFastModeQuestion =
    u"高速処理モードにすると、処理が完了するまでほとんど応答しなくなります。\n"
    u"そのため、途中で中止することも難しくなります。\n"
    u"また、画面の書き換えも行いませんので、進行状況も分からなくなります。\n\n"
    u"高速処理モードに入りますか？"_s;

// Whether the dialog shows the bar and percentage (normal) or the notice (fast).
bool showsNormalDisplay(const TProgressForm& p)
{
    return !p.ProgressBar->isHidden() && !p.ProgressLabel->isHidden() && p.LabelSpeedAnnounce->isHidden();
}
bool showsFastDisplay(const TProgressForm& p)
{
    return p.ProgressBar->isHidden() && p.ProgressLabel->isHidden() && !p.LabelSpeedAnnounce->isHidden();
}

}  // namespace

using ProgressDialog = RunTest;

TEST_F(ProgressDialog, HasItsTextsPlacesAndNoTitleBarButtons)
{
    auto& p = *progress;
    EXPECT_EQ(p.windowTitle(), u"処理中..."_s);
    EXPECT_EQ(p.size(), QSize(422, 94));
    EXPECT_EQ(p.minimumSize(), p.maximumSize());
    EXPECT_TRUE(p.windowFlags() & Qt::WindowTitleHint);
    for (const auto button : {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                              Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
        EXPECT_FALSE(p.windowFlags() & button) << button;

    EXPECT_EQ(p.Label1->text(), u"ただいま、作業中です。完了まで、しばらくお待ち下さい。"_s);
    EXPECT_EQ(p.Label1->pos(), QPoint(16, 16));
    EXPECT_EQ(p.ProgressBar->geometry(), QRect(16, 40, 337, 17));
    EXPECT_EQ(p.ProgressBar->minimum(), 0);
    EXPECT_EQ(p.ProgressBar->maximum(), 100);
    EXPECT_EQ(p.ProgressLabel->geometry(), QRect(360, 40, 40, 16));
    EXPECT_EQ(p.ProgressLabel->text(), u"0％"_s);
    EXPECT_TRUE(p.ProgressLabel->alignment() & Qt::AlignRight);
    EXPECT_EQ(p.ProgressLabel->font().pixelSize(), 16);
    EXPECT_EQ(p.LabelSpeedAnnounce->text(),
              u"［高速実行中］ 作業完了までこのアプリケーションが応答することはありません。"_s);
    EXPECT_EQ(p.LabelSpeedAnnounce->geometry(), QRect(16, 40, 403, 12));
    EXPECT_EQ(p.LabelSpeedAnnounce->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
    EXPECT_EQ(p.cbMoreSpeed->text(), u"高速実行(&S)"_s);
    EXPECT_EQ(p.cbMoreSpeed->geometry(), QRect(16, 70, 85, 17));
    EXPECT_EQ(p.cbMoreSpeed->toolTip(), u"画面書き換えを停止して、処理を高速化します。"_s);
    EXPECT_EQ(p.BtnAbort->text(), u"中止"_s);
    EXPECT_EQ(p.BtnAbort->geometry(), QRect(336, 68, 75, 20));
    EXPECT_EQ(p.BtnAbort->toolTip(), u"処理を中止します。(ESC)"_s);
    EXPECT_EQ(p.cbMoreSpeed->nextInFocusChain(), p.BtnAbort);
    EXPECT_TRUE(showsNormalDisplay(p));
}

TEST_F(ProgressDialog, FastModeAsksFirstAndSwitchesTheDisplay)
{
    auto& p = *progress;
    p.progressStart(10);

    ui.answer(Answer::No);
    p.cbMoreSpeed->click();
    ASSERT_EQ(ui.boxes().size(), 1u);
    const BoxRequest& question = ui.boxes()[0].request;
    EXPECT_EQ(question.text, kFastModeQuestion);
    EXPECT_EQ(question.title, u"高速処理モード確認"_s);
    EXPECT_EQ(question.icon, BoxIcon::Question);
    EXPECT_EQ(question.buttons, BoxButtons::YesNo);
    EXPECT_EQ(question.defaultButton, Answer::Yes);
    EXPECT_FALSE(p.cbMoreSpeed->isChecked());
    EXPECT_TRUE(showsNormalDisplay(p));

    ui.answer(Answer::Yes);
    p.cbMoreSpeed->click();
    EXPECT_EQ(ui.boxes().size(), 2u);
    EXPECT_TRUE(p.cbMoreSpeed->isChecked());
    EXPECT_TRUE(showsFastDisplay(p));

    // Switching it off asks nothing.
    p.cbMoreSpeed->click();
    EXPECT_EQ(ui.boxes().size(), 2u);
    EXPECT_TRUE(showsNormalDisplay(p));

    // Fast mode never outlives a run, and the next one starts in the normal display.
    ui.answer(Answer::Yes);
    p.cbMoreSpeed->click();
    p.progressEnd();
    EXPECT_FALSE(p.cbMoreSpeed->isChecked());
    EXPECT_TRUE(showsNormalDisplay(p));
    p.progressStart(10);
    EXPECT_FALSE(p.cbMoreSpeed->isChecked());
    EXPECT_TRUE(showsNormalDisplay(p));
    p.progressEnd();

    // After the run (its key pressed as the run ended) there is nothing to ask.
    p.cbMoreSpeed->click();
    EXPECT_EQ(ui.boxes().size(), 3u);
    EXPECT_FALSE(p.cbMoreSpeed->isChecked());
    EXPECT_TRUE(showsNormalDisplay(p));
}

TEST_F(ProgressDialog, EscAbortsAndOnlyTheEndOfTheRunClosesIt)
{
    auto& p = *progress;
    p.progressStart(10);
    ASSERT_TRUE(p.isVisible());
    EXPECT_FALSE(p.abortTest());

    // Neither close() nor a window-manager close event shuts it.
    p.close();
    QCloseEvent request;
    QApplication::sendEvent(&p, &request);
    EXPECT_TRUE(p.isVisible());
    EXPECT_FALSE(p.abortTest());

    QTest::keyClick(&p, Qt::Key_Escape);
    EXPECT_TRUE(p.abortTest());
    EXPECT_TRUE(p.isVisible());

    ui.onNextBox([&](const BoxRequest&) { EXPECT_TRUE(p.isVisible()) << "the notice comes before the dialog closes"; });
    p.progressEnd();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text, u"処理を中止しました。"_s);
    EXPECT_EQ(ui.boxes()[0].request.title, u"中止指示"_s);
    EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Information);
    EXPECT_EQ(ui.boxes()[0].request.buttons, BoxButtons::Ok);
    EXPECT_FALSE(p.isVisible());
    EXPECT_FALSE(p.abortTest());

    // A run that was not stopped ends without a notice; the abort button also stops.
    p.progressStart(10);
    p.progressEnd();
    EXPECT_EQ(ui.boxes().size(), 1u);
    p.progressStart(10);
    p.BtnAbort->click();
    EXPECT_TRUE(p.abortTest());
    p.progressEnd();
    EXPECT_EQ(ui.boxes().size(), 2u);
}

// A window manager may iconify the dialog (and its owner with it) whatever
// its frame says: the dialog comes back at once, the owner at the latest with
// the result, and the next run never starts iconified.
TEST_F(ProgressDialog, IconifiedItComesBackAndBringsItsOwnerBack)
{
    auto& f = makeForm();
    auto& p = *progress;
    p.progressStart(10, &f);
    p.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_FALSE(p.isMinimized());
    EXPECT_TRUE(p.isVisible());

    f.setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
    p.progressEnd();
    EXPECT_FALSE(f.isMinimized());
    EXPECT_TRUE(f.isMaximized()) << "only the iconified state is taken away";
    EXPECT_FALSE(p.isVisible());

    p.setWindowState(Qt::WindowMinimized);
    p.progressStart(10, &f);
    EXPECT_FALSE(p.isMinimized());
    p.progressEnd();
}

TEST_F(ProgressDialog, StepsShowTheLineJustHandledAsAPercentageOfTheMaximum)
{
    auto& p = *progress;
    const struct {
        int maximum;
        long index;
        int position;
        QString label;
    } cases[] = {
        {3, 1, 2, u"66％"_s},  // truncated toward zero
        {3, 2, 3, u"100％"_s},
        {7, -1, 0, u"0％"_s},                                      // after deleting the first line
        {2'100'000'000, 1'999'999'999, 2'000'000'000, u"95％"_s},  // 100 × position needs 64 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        p.progressStart(c.maximum);
        EXPECT_EQ(p.ProgressBar->maximum(), c.maximum);
        EXPECT_EQ(p.ProgressLabel->text(), u"0％"_s);
        p.progressStep(c.index);
        EXPECT_EQ(p.ProgressBar->value(), c.position);
        EXPECT_EQ(p.ProgressLabel->text(), c.label);
        p.progressEnd();
    }
}

TEST_F(ProgressDialog, NormalModeSpacesItsPumpsAndFastModePumpsOnlyAtHundreds)
{
    auto& p = *progress;
    clockStep = 0;
    p.progressStart(1000);
    ASSERT_EQ(pumped.size(), 1u);  // the start always lets events run

    // Normal mode: every step counts, events wait for the clock.
    p.progressStep(0);
    p.progressStep(49);
    EXPECT_EQ(p.ProgressLabel->text(), u"5％"_s);
    EXPECT_EQ(pumped.size(), 1u);
    now += TProgressForm::kPumpSpacingMs - 1;
    p.progressStep(50);
    EXPECT_EQ(pumped.size(), 1u);
    now += 1;
    p.progressStep(51);
    ASSERT_EQ(pumped.size(), 2u);
    EXPECT_EQ(pumped.back().position, 52);  // what the bar shows when events run
    EXPECT_EQ(pumped.back().label, u"5％"_s);
    p.progressStep(52);
    EXPECT_EQ(pumped.size(), 2u);  // spaced from the last pump, not from the start

    // Fast mode: steps off the hundreds do nothing at all, those on them show and pump.
    ui.answer(Answer::Yes);
    p.cbMoreSpeed->click();
    now += 1000;
    p.progressStep(99);
    p.progressStep(101);
    p.progressStep(-1);
    EXPECT_EQ(pumped.size(), 2u);
    EXPECT_EQ(p.ProgressLabel->text(), u"5％"_s);
    p.progressStep(100);
    ASSERT_EQ(pumped.size(), 3u);
    EXPECT_EQ(pumped.back().position, 101);
    EXPECT_EQ(pumped.back().label, u"10％"_s);
    p.progressStep(200);
    EXPECT_EQ(pumped.size(), 4u);  // no clock in fast mode

    p.progressEnd();
    ASSERT_EQ(pumped.size(), 5u);  // the end always lets events run
    EXPECT_EQ(pumped.back().position, 201);
    EXPECT_EQ(p.ProgressBar->value(), 201);
}
