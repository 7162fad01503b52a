// The progress dialog every run drives: a bar with its percentage, fast mode
// and the abort button, reached through four operations (progress start, step,
// abort test, end).
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "common/gui/Ui.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace hemlet {

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(Ui& ui, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* ProgressLabel = nullptr;
    QLabel* LabelSpeedAnnounce = nullptr;
    QCheckBox* cbMoreSpeed = nullptr;
    QPushButton* BtnAbort = nullptr;

    bool AbortRequested = false;

    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender);
    void cbMoreSpeedClick(QObject* Sender);
    void BtnAbortClick(QObject* Sender);

    // ---- The protocol a run follows ------------------------------------------
    // Shows the dialog for a range ending at line number `maximum`, in front
    // of `owner` (the window that gets the focus back at the end).
    void progressStart(int maximum, QWidget* owner = nullptr);
    // After the line of `index` (from 0; -1 after deleting the first line).
    void progressStep(long index);
    bool abortTest() const { return AbortRequested; }
    // Fast mode is on: the main window then leaves its status bar alone.
    bool fastMode() const;
    // The abort notice when stopped, then the dialog closes.
    void progressEnd();

    // Lets pending window events run. A run calls it at its start and end, at
    // the steps of fast mode, and in normal mode at most once per kPumpSpacingMs.
    std::function<void()> pumpEvents;
    // A monotonic clock in milliseconds that spaces the pumps of normal mode:
    // 25 a second keep the bar moving and a click answered at once, and each
    // costs a repaint of the dialog (about a millisecond).
    std::function<std::int64_t()> clock;
    static constexpr std::int64_t kPumpSpacingMs = 40;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The dialog cannot be iconified: it comes back at once.
    void changeEvent(QEvent* event) override;
    // Esc: the dialog's cancel button is the abort button.
    void reject() override;

private:
    // The bar takes the position of the last step only before events run, the
    // only time it can be seen: QProgressBar::setValue costs more than a line.
    void showPosition();
    void pump();
    // The window out of the iconified state, keeping any other state it has.
    static void restore(QWidget* window);

    Ui& ui_;
    QPointer<QWidget> owner_;
    bool closingByRun_ = false;
    // The percentage for position on the label, and the positions it stands for.
    void showPercentOf(int position);

    int position_ = 0;
    int shownPercent_ = -1;
    // Read once a run: a step reads them, and the bar's own calls cost more.
    int barMinimum_ = 0;
    int barMaximum_ = 100;
    std::int64_t percentFrom_ = 0;  // the positions of shownPercent_
    std::int64_t percentTo_ = 0;
    std::int64_t lastPump_ = 0;
};

}  // namespace hemlet
