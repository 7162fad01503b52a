#include "common/gui/WidgetHelpers.h"
#include "processing/gui/ProgressUnit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>
#include <ctime>

#include "common/gui/ErrorBox.h"
#include "processing/core/run_range.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

namespace {

// A monotonic clock read at every step of a run: the coarse one costs a few
// nanoseconds where the precise one can cost a hundred, and ticks often
// enough (every few milliseconds) to space pumps kPumpSpacingMs apart.
std::int64_t coarseMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace

// A title and no title-bar buttons: Qt tells the window system that the dialog
// may be moved, not iconified, maximised or closed; its size is fixed.
TProgressForm::TProgressForm(Ui& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui_(ui)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(u"処理中..."_s);
    setFont(interfaceFont(12));
    setFixedSize(422, 94);
    // Shown without blocking (the run goes on), yet the other windows take no
    // input and no close request while it is up: the run owns the text.
    setWindowModality(Qt::ApplicationModal);

    Label1 = named(new QLabel(u"ただいま、作業中です。完了まで、しばらくお待ち下さい。"_s, this), "Label1");
    Label1->move(16, 16);
    // Grows with its text, as the fixed caption must show whole in any font.
    Label1->resize(std::max(284, Label1->sizeHint().width()), 12);

    ProgressBar = named(new QProgressBar(this), "ProgressBar");
    ProgressBar->setGeometry(16, 40, 337, 17);
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);  // the percentage has its own label
    ProgressBar->setAccessibleName(u"進行状況"_s);

    ProgressLabel = named(new QLabel(u"0％"_s, this), "ProgressLabel");
    ProgressLabel->setGeometry(360, 40, 40, 16);
    ProgressLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ProgressLabel->setFont(interfaceFont(16));

    LabelSpeedAnnounce =
        named(new QLabel(u"［高速実行中］ 作業完了までこのアプリケーションが応答することはありません。"_s, this),
              "LabelSpeedAnnounce");
    LabelSpeedAnnounce->setGeometry(16, 40, 403, 12);
    QPalette maroon = LabelSpeedAnnounce->palette();
    maroon.setColor(QPalette::WindowText, schemeTextColour(maroon, QColor(0x80, 0, 0), QColor(0x80, 0, 0)));
    LabelSpeedAnnounce->setPalette(maroon);
    LabelSpeedAnnounce->hide();

    cbMoreSpeed = named(new QCheckBox(u"高速実行(&S)"_s, this), "cbMoreSpeed");
    cbMoreSpeed->setGeometry(16, 70, 85, 17);
    cbMoreSpeed->setToolTip(u"画面書き換えを停止して、処理を高速化します。"_s);

    BtnAbort = named(new QPushButton(u"中止"_s, this), "BtnAbort");
    BtnAbort->setGeometry(336, 68, 75, 20);
    BtnAbort->setToolTip(u"処理を中止します。(ESC)"_s);
    // Enter must not stop a run by accident; Esc is the abort key.
    BtnAbort->setAutoDefault(false);
    setTabOrder(cbMoreSpeed, BtnAbort);

    wire(ui_, this, cbMoreSpeed, &QCheckBox::toggled, [this] { cbMoreSpeedClick(cbMoreSpeed); });
    wire(ui_, this, BtnAbort, &QPushButton::clicked, [this] { BtnAbortClick(BtnAbort); });

    pumpEvents = [] { QCoreApplication::processEvents(); };
    clock = coarseMilliseconds;
}

void TProgressForm::FormShow(QObject*)
{
    AbortRequested = false;
    cbMoreSpeed->setChecked(false);
    cbMoreSpeedClick(this);
}

void TProgressForm::FormClose(QObject*) { cbMoreSpeed->setChecked(false); }

void TProgressForm::cbMoreSpeedClick(QObject*)
{
    // Alt+S pressed as a run ends can still reach the box once the dialog is
    // gone: with no run to speed up there is nothing to ask.
    if (cbMoreSpeed->isChecked() && !isVisible()) {
        cbMoreSpeed->setChecked(false);  // runs this handler again: the normal display
        return;
    }
    if (cbMoreSpeed->isChecked()) {
        const Answer answer =
            ui_.messageBox(this, {u"高速処理モードにすると、処理が完了するまでほとんど応答しなくなります。\n"
                                  u"そのため、途中で中止することも難しくなります。\n"
                                  u"また、画面の書き換えも行いませんので、進行状況も分からなくなります。\n\n"
                                  u"高速処理モードに入りますか？"_s,
                                  u"高速処理モード確認"_s, BoxIcon::Question, BoxButtons::YesNo, Answer::Yes});
        if (answer != Answer::Yes) {
            cbMoreSpeed->setChecked(false);  // runs this handler again: the normal display
            return;
        }
        ProgressBar->hide();
        ProgressLabel->hide();
        LabelSpeedAnnounce->show();
    } else {
        ProgressBar->show();
        ProgressLabel->show();
        LabelSpeedAnnounce->hide();
    }
}

void TProgressForm::BtnAbortClick(QObject*) { AbortRequested = true; }

bool TProgressForm::fastMode() const { return cbMoreSpeed->isChecked(); }

void TProgressForm::progressStart(int maximum, QWidget* owner)
{
    owner_ = owner ? owner->window() : nullptr;
    if (owner_) {
        winId();  // the native window, to be given its owner
        windowHandle()->setTransientParent(owner_->windowHandle());
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    restore(this);
    show();
    activateWindow();  // Esc and Alt+S reach it without a click
    ProgressBar->setValue(0);
    ProgressBar->setMaximum(maximum);
    barMinimum_ = ProgressBar->minimum();
    barMaximum_ = ProgressBar->maximum();
    position_ = 0;
    ProgressLabel->setText(u"0％"_s);
    shownPercent_ = 0;
    showPercentOf(0);
    pump();
}

void TProgressForm::progressStep(long index)
{
    const bool fast = cbMoreSpeed->isChecked();
    if (fast && index % 100 != 0)
        return;
    // A position the bar would refuse leaves it where it is.
    const long position = index + 1;
    if (position >= barMinimum_ && position <= barMaximum_)
        position_ = static_cast<int>(position);
    if (position_ < percentFrom_ || position_ >= percentTo_)
        showPercentOf(position_);
    // Normal mode spaces its pumps: nobody sees the difference, and a long text
    // would otherwise spend most of its run handling no events.
    if (fast || clock() - lastPump_ >= kPumpSpacingMs)
        pump();
}

void TProgressForm::progressEnd()
{
    showPosition();
    if (AbortRequested) {
        ui_.messageBox(this,
                       {u"処理を中止しました。"_s, u"中止指示"_s, BoxIcon::Information, BoxButtons::Ok, Answer::Ok});
        AbortRequested = false;
    }
    closingByRun_ = true;
    close();
    closingByRun_ = false;
    // Not every window manager hands the focus back to the owner (and without
    // one, nobody does): its keys must work again at once. An owner iconified
    // meanwhile comes back with the result.
    if (owner_) {
        restore(owner_);
        owner_->activateWindow();
    }
    pump();
}

void TProgressForm::showPosition() { ProgressBar->setValue(position_); }

void TProgressForm::showPercentOf(int position)
{
    // The label keeps its text between percentages; building it for every line
    // would cost more than the line. An empty text runs over no line: 0 %.
    const int percent = barMaximum_ > 0 ? progressPercent(position, barMaximum_) : 0;
    if (percent != shownPercent_) {
        ProgressLabel->setText(QString::number(percent) + u"％"_s);
        shownPercent_ = percent;
    }
    // The positions that show the same percentage: 100 p / maximum rounds
    // down to it from the first to before the next.
    const auto firstOf = [this](std::int64_t percent) { return (percent * barMaximum_ + 99) / 100; };
    percentFrom_ = firstOf(percent);
    percentTo_ = firstOf(std::int64_t(percent) + 1);
}

void TProgressForm::pump()
{
    showPosition();
    pumpEvents();
    lastPump_ = clock();
}

void TProgressForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        runGuarded(ui_, this, [this] { FormShow(this); });
}

void TProgressForm::closeEvent(QCloseEvent* event)
{
    // Only the end of a run closes the dialog.
    if (!closingByRun_) {
        event->ignore();
        return;
    }
    runGuarded(ui_, this, [this] { FormClose(this); });
    event->accept();
}

void TProgressForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Some window managers (openbox) draw an iconify button on every dialog,
    // whatever the dialog asks for, and iconify the owner with it: the run
    // would go on with nothing on the screen to bring it back. So the dialog
    // comes back at once (the window manager brings its owner back with it),
    // once Qt has taken the change.
    if (event->type() == QEvent::WindowStateChange && isVisible() && isMinimized())
        QMetaObject::invokeMethod(
            this, [this] { restore(this); }, Qt::QueuedConnection);
}

void TProgressForm::restore(QWidget* window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

void TProgressForm::reject() { BtnAbort->click(); }

}  // namespace hemlet
