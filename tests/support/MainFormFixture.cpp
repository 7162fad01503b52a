/*
 * Gives each test a fresh window over a scripted Ui whose program folder is a temporary one. SetUp
 * sets that folder before makeForm hands the Ui to the window, and TearDown destroys the window
 * while both still exist.
 */
#include "support/MainFormFixture.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include "history/gui/HistoryUnit.h"
#include "processing/gui/ProgressUnit.h"

namespace hemlet::test {

void MainFormTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    ui.setProgramFolder(dir.path() + QLatin1Char('/'));
}

void MainFormTest::TearDown()
{
    if (form) {
        // Never let a closing question block the next test.
        form->setModified(false);
        form->close();
        form.reset();
    }
    QApplication::processEvents();
}

TMainForm& MainFormTest::makeForm(const QString& argument, bool show)
{
    return makeForm(QFile::encodeName(argument).toStdString(), show);
}

TMainForm& MainFormTest::makeForm(const std::string& nativeArgument, bool show)
{
    // A second call builds the new window before the old one goes, and references from the first
    // call dangle.
    form = std::make_unique<TMainForm>(ui, nativeArgument);
    form->useProgressDialog(progressDialog);
    if (show) {
        form->show();
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get(), 2000);
    }
    return *form;
}

std::string MainFormTest::text() const
{
    std::string out;
    EXPECT_FALSE(form->MainEdit->encodeText(out).has_value());
    return out;
}

void MainFormTest::type(const std::string& cp932Bytes)
{
    // SCI_REPLACESEL takes a zero-terminated string, so nothing after a NUL byte would arrive.
    const std::string utf8 = cp932::toUtf8(cp932Bytes);
    form->MainEdit->SendScintilla(QsciScintillaBase::SCI_REPLACESEL, utf8.c_str());
    QApplication::processEvents();
}

}  // namespace hemlet::test
