// The status bar's notice about lines long enough to slow the editor down.
#include <QApplication>
#include <QLabel>

#include "support/MainFormFixture.h"
#include "support/TestFiles.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

using LongLines = MainFormTest;

TEST_F(LongLines, ALoadedFileWithALongLineIsNoticedUntilTheNextText)
{
    // 32 << 10 is 32768 bytes, and the table sits on both sides of that limit: a longest line of
    // 32767 leaves the panel empty, one of 32768 brings the notice, which quotes the length found.
    const std::size_t slow = std::size_t(32) << 10;
    const struct {
        const char* name;
        std::string bytes;
        QString notice;
    } cases[] = {
        {"short lines", "a\r\nb\r\n", QString()},
        {"just under", std::string(slow - 1, 'a') + "\r\n" + std::string(slow - 2, 'b'), QString()},
        {"the last line, without a break", "a\r\n" + std::string(slow, 'b'),
         u"最長32768バイトの行があり、入力や表示が遅くなります"_s},
        {"a line in the middle, breaks not counted", "a\r\n" + std::string(slow + 6, '\x82') + "\r\nb",
         u"最長32774バイトの行があり、入力や表示が遅くなります"_s},
    };
    // One form loads all the cases in turn, so the last one also shows that a load replaces the
    // notice left by the load before.
    auto& f = makeForm();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(tempPath(u"t.txt"_s), c.bytes);
        f.LoadDocument(tempPath(u"t.txt"_s));
        QApplication::processEvents();
        EXPECT_EQ(f.StatusPanels[2]->text(), c.notice);
        // Caret moves refresh the status; the notice stays.
        f.MainEdit->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        QApplication::processEvents();
        EXPECT_EQ(f.StatusPanels[2]->text(), c.notice);
    }
    // The last case's notice is still showing here. No processEvents comes before the check, so
    // the trigger itself has to clear the panel.
    f.ActionNew->trigger();
    EXPECT_EQ(f.StatusPanels[2]->text(), QString());
}
