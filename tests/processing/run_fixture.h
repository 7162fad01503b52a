// A main window with its progress dialog, the dialog's clock and event pump
// under the test's control.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <memory>
#include <vector>

#include "processing/gui/ProgressUnit.h"
#include "support/MainFormFixture.h"
#include "support/TestFiles.h"

namespace hemlet::test {

class RunTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        progress = std::make_unique<TProgressForm>(ui);
        progressDialog = progress.get();
        progress->clock = [this] { return now += clockStep; };
        progress->pumpEvents = [this] {
            // What the dialog shows each time events run, the hidden parts included.
            pumped.push_back(
                {progress->ProgressBar->value(), progress->ProgressLabel->text(), progress->cbMoreSpeed->isChecked()});
            if (onPump)
                onPump();
            QApplication::processEvents();
        };
    }

    void TearDown() override
    {
        onPump = nullptr;
        MainFormTest::TearDown();
        progress.reset();
    }

    // The window with the bytes loaded as a file, the caret on the first line.
    TMainForm& open(const std::string& bytes)
    {
        writeBytes(tempPath(QStringLiteral("text.txt")), bytes);
        return makeForm(tempPath(QStringLiteral("text.txt")));
    }

    // Puts the caret on a line (from 1) and lets the status bar record it.
    void caretToLine(int line)
    {
        auto* edit = form->MainEdit;
        const long pos =
            edit->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
        edit->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                            pos < 0 ? edit->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) : pos);
        QApplication::processEvents();
    }

    void caretToEnd()
    {
        auto* edit = form->MainEdit;
        edit->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, edit->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
        QApplication::processEvents();
    }

    // The addition page set to add head and end (an empty string leaves its side off).
    void setAddition(const QString& head, const QString& end)
    {
        form->EditAddLeft->setText(head);
        form->EditAddRight->setText(end);
        form->cbAddLeft->setChecked(!head.isEmpty());
        form->cbAddRight->setChecked(!end.isEmpty());
    }

    // The box requests shown so far, by text.
    std::vector<QString> boxTexts() const
    {
        std::vector<QString> texts;
        for (const auto& box : ui.boxes())
            texts.push_back(box.request.text);
        return texts;
    }

    struct Pumped {
        int position;
        QString label;
        bool fast;
    };

    std::unique_ptr<TProgressForm> progress;
    std::int64_t now = 0;
    // How far the clock moves on every reading: 0 keeps normal mode from
    // pumping between start and end, kPumpSpacingMs lets it pump at every step.
    std::int64_t clockStep = TProgressForm::kPumpSpacingMs;
    std::vector<Pumped> pumped;
    std::function<void()> onPump;
};

}  // namespace hemlet::test
