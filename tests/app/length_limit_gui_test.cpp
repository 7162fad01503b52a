// The editing area's length limit: a file, typing, a paste or a run that would
// pass it is refused with a box and the text stays as it was. A small limit
// stands in for the real gigabyte.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "processing/run_fixture.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The title expected on each refusal box checked here, whether the cause is a file, a line, typing
// or a run.
const QString kTitle = u"サイズ超過"_s;

// A key that types `text`, as an input method would deliver it.
void typeKey(QWidget* to, const QString& text)
{
    // The key code is 0, so the event carries its input in the text alone. It can live on the
    // stack because sendEvent delivers it before returning and doesn't take ownership.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
}

}  // namespace

using LengthLimit = RunTest;

// Each case first opens a small file, then one measured against a limit of 20, so a refusal can be
// told by the earlier text and file name still being in place.
TEST_F(LengthLimit, AFileThatWouldPassTheLimitIsRefusedBeforeLoading)
{
    // Sizes are counted with the breaks as they would be saved, not as they stand in the file.
    // Twelve letters, one CRLF and four LFs are 18 bytes on disk, but five breaks at 2 each make
    // 22, which is refused; with three LFs it is 12 + 8 = 20, which loads. A file with LF breaks
    // only keeps them at 1 each: 16 + 4 = 20.
    const struct {
        const char* name;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"exactly the limit loads", "\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\r\naa", false},
        {"one byte more is refused", std::string(21, 'a'), true},
        {"mixed breaks count 2 as saved", "aaaaaaaaaaaa\r\n\n\n\n\n", true},
        {"a lone carriage return counts 2", std::string(19, 'a') + "\r", true},
        {"mixed breaks within it load", "aaaaaaaaaaaa\r\n\n\n\n", false},
        {"an LF file's breaks count 1 as saved", "aaaaaaaaaaaaaaaa\n\n\n\n", false},
    };
    auto& f = makeForm();
    f.MainEdit->setLengthLimit(20);
    writeBytes(tempPath(u"kept.txt"_s), "kept\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.chooseFile(tempPath(u"kept.txt"_s));
        f.ActionOpen->trigger();
        const QString path = tempPath(u"big.txt"_s);
        writeBytes(path, c.bytes);
        // Clearing after the first open leaves only the second open's boxes to be counted.
        ui.clearRecords();
        ui.chooseFile(path);
        f.ActionOpen->trigger();
        if (c.refused) {
            ASSERT_EQ(ui.boxes().size(), 1u);
            const BoxRequest& box = ui.boxes()[0].request;
            EXPECT_EQ(box.text,
                      u"ファイル %1 は大きすぎるため開けません。\n\n編集できるのは 20 バイトまでです。"_s.arg(path));
            EXPECT_EQ(box.title, kTitle);
            EXPECT_EQ(box.icon, BoxIcon::Warning);
            EXPECT_EQ(box.buttons, BoxButtons::Ok);
            EXPECT_EQ(text(), "kept\r\n");
            EXPECT_EQ(f.EditOpeningFileName->text(), tempPath(u"kept.txt"_s));
        } else {
            EXPECT_TRUE(ui.boxes().empty());
            // This one figure serves every accepted case because each comes to exactly 20 bytes. A
            // new accepted case of another size would need its own expected value.
            EXPECT_EQ(f.MainEdit->tally().bytes(), 20);
            EXPECT_EQ(f.EditOpeningFileName->text(), path);
        }
    }
}

// The input is Shift_JIS bytes but the limit applies to their UTF-8 length, so a kana of two bytes
// counts as three, and a byte that can't be decoded counts as four. Breaks are left out of the
// length: "0123456789" before a CRLF is 10 and fits.
TEST(LineOverLimit, MeasuresEachLineInUtf8)
{
    const struct {
        const char* name;
        std::string bytes;
        std::int64_t want;  // the UTF-8 length of the first line past 10, or 0
    } cases[] = {
        {"ten ASCII bytes fit", "0123456789\r\nab", 0},
        {"eleven do not", "ab\r\n0123456789X", 11},
        {"a broken byte takes four", "\x80\x80\x80", 12},
        {"three kana take nine: they fit", "\x82\xa0\x82\xa0\x82\xa0", 0},
        {"four kana take twelve", "\x82\xa0\x82\xa0\x82\xa0\x82\xa0", 12},
        {"a lone carriage return ends a line", "012345\r012345\r012345", 0},
        {"a lone line feed ends a line", "012345\n012345", 0},
        {"the first line past the limit counts", "0123456789AB\n0123456789ABCDEF", 12},
    };
    // The result is the length of the offending line itself, not its excess over 10, and the
    // scan's answer is the first such line even if a later one is longer (12, not 16).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextEditor::lineOverLimit(c.bytes, 10), c.want);
    }
}

TEST_F(LengthLimit, AFileWithALineTooLongToLayOutIsRefused)
{
    auto& f = makeForm();
    f.MainEdit->setLineLimit(10);
    writeBytes(tempPath(u"kept.txt"_s), "kept\r\n");
    ui.chooseFile(tempPath(u"kept.txt"_s));
    f.ActionOpen->trigger();
    const QString path = tempPath(u"long.txt"_s);
    // The second line holds three undecodable bytes at four each, 12 in UTF-8 against a limit of
    // 10. That 12 is the number the box must show.
    writeBytes(path, "short\r\n\x80\x80\x80\r\n");
    ui.clearRecords();
    ui.chooseFile(path);
    f.ActionOpen->trigger();
    ASSERT_EQ(ui.boxes().size(), 1u);
    const BoxRequest& box = ui.boxes()[0].request;
    EXPECT_EQ(box.text,
              u"ファイル %1 には長すぎる行（UTF-8 で 12 バイト）があり、"
              u"表示に必要なメモリーが足りないため開けません。"_s.arg(path));
    EXPECT_EQ(box.title, kTitle);
    EXPECT_EQ(box.icon, BoxIcon::Warning);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    EXPECT_EQ(text(), "kept\r\n");
    EXPECT_EQ(f.EditOpeningFileName->text(), tempPath(u"kept.txt"_s));

    // Within the limit it loads.
    writeBytes(path, "short\r\n\x80\x80\r\n");
    // Two such bytes make 8, so the same path now loads, and the bytes must come back from the
    // editor unchanged.
    ui.clearRecords();
    ui.chooseFile(path);
    f.ActionOpen->trigger();
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(text(), "short\r\n\x80\x80\r\n");
}

TEST_F(LengthLimit, TypingAndPastingPastTheLimitAreRefusedWhole)
{
    const QString kTyping = u"編集できるのは 10 バイトまでです。\n\nこの入力は取り消しました。"_s;
    auto& f = open("abcdef");
    // The limit is set once the 6 bytes are in, leaving room for 4.
    f.MainEdit->setLengthLimit(10);
    f.MainEdit->setFocus();
    f.MainEdit->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);

    // "あ" takes two bytes, the line break two: the text reaches the limit exactly.
    typeKey(f.MainEdit, u"あ"_s);
    QTest::keyClick(f.MainEdit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(text(), "abcdef\x82\xa0\r\n");

    // The text stands at 10 bytes, so a single letter would make 11. The status panel is checked
    // too, as its count must not include the refused letter.
    QTest::keyClicks(f.MainEdit, u"x"_s);
    QApplication::processEvents();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text, kTyping);
    EXPECT_EQ(ui.boxes()[0].request.title, kTitle);
    EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Warning);
    EXPECT_EQ(text(), "abcdef\x82\xa0\r\n");
    EXPECT_EQ(f.StatusPanels[1]->text(), u"全1行 10文字"_s);

    // A paste that would pass it goes nowhere, not even in part; one that fits goes in.
    f.MainEdit->SendScintilla(QsciScintillaBase::SCI_SETSEL, 0L, 6L);
    // The paste replaces the six selected bytes, so what counts is the size afterwards: 10 - 6 + 7
    // = 11 is refused, while the six digits below give 10 and go in.
    QApplication::clipboard()->setText(u"0123456"_s);
    ui.clearRecords();
    f.ActionEditPaste->trigger();
    QApplication::processEvents();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text, kTyping);
    QApplication::clipboard()->setText(u"012345"_s);
    ui.clearRecords();
    f.MainEdit->SendScintilla(QsciScintillaBase::SCI_DOCUMENTSTART);
    // The same range is selected again for the paste that fits. Had the refused paste removed
    // "abcdef", this range would reach into the kana and the line break, and the final text would
    // differ.
    f.MainEdit->SendScintilla(QsciScintillaBase::SCI_SETSEL, 0L, 6L);
    f.ActionEditPaste->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(text(), "012345\x82\xa0\r\n");
}

// The text is 6 bytes on two lines, and the head goes on each line. "<<<" adds 6 for a total of
// 12, past the limit of 10; "<<" adds 4 and lands exactly on it.
TEST_F(LengthLimit, ARunWhoseResultWouldPassTheLimitChangesNothing)
{
    auto& f = open("a\r\nb\r\n");
    f.MainEdit->setLengthLimit(10);
    f.rbAddAll->setChecked(true);
    const struct {
        QString head;
        bool refused;
        std::string after;
    } cases[] = {
        {u"<<<"_s, true, "a\r\nb\r\n"},
        {u"<<"_s, false, "<<a\r\n<<b\r\n"},
    };
    // The cases share one form and their order matters: the refused run comes first and must leave
    // the text and the modified flag untouched, which gives the second run the same starting text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head.toStdString());
        setAddition(c.head, QString());
        ui.clearRecords();
        ui.answer(Answer::Yes);
        f.ActionDoAddsExecute(f.ActionDoAdds);
        if (c.refused) {
            // The refusal is the second box, after the one that precedes the run, so it is read at
            // index 1.
            ASSERT_EQ(ui.boxes().size(), 2u);
            const BoxRequest& box = ui.boxes()[1].request;
            EXPECT_EQ(box.text, u"実行すると編集できる 10 バイトを超えるため、実行を取り消しました。"_s);
            EXPECT_EQ(box.title, kTitle);
            EXPECT_FALSE(f.modified());
        }
        EXPECT_EQ(text(), c.after);
        // Checked for both outcomes, since a cancelled run must also leave the form out of its
        // running state.
        EXPECT_FALSE(f.runInProgress());
    }
}
