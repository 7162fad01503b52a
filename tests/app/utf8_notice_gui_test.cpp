// A text that looks like UTF-8 opens as UTF-8; read as code page 932 when the
// person asks for it, the status bar says that it looks like UTF-8, and the
// first run on it asks before the confirmation whether to go on. The text
// itself is loaded and saved byte for byte like any other.
#include <QLabel>
#include <QRadioButton>

#include "common/gui/NativePaths.h"
#include "processing/run_fixture.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// "日本語\r\nテキスト\r\n" in UTF-8.
const std::string kUtf8 =
    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\r\n\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88\r\n";
// "日本語\r\n" in code page 932.
const std::string kCp932 = "\x93\xfa\x96\x7b\x8c\xea\r\n";

const QString kHint =
    u"このファイルは UTF-8 で書かれているようです。Shift-JIS として表示しているため、"
    u"文字化けして見えます。ファイル メニューの「UTF-8 で開き直す」で UTF-8 として読み込み直せます。"_s;

const BoxRequest kAdditionQuestion{
    u"このファイルは UTF-8 で書かれているようです。\n"
    u"追加する文字列は Shift-JIS（コードページ932）のバイトで書き込まれるため、"
    u"UTF-8 としても Shift-JIS としても正しく読めない行になります。\n\n続けますか？"_s,
    u"文字コードの確認"_s, BoxIcon::Warning, BoxButtons::YesNo, Answer::No};

const BoxRequest kDeletionQuestion{
    u"このファイルは UTF-8 で書かれているようです。\n"
    u"削除する文字数や文字列は Shift-JIS（コードページ932）のバイトで数えるため、"
    u"UTF-8 の文字を途中で切ったり、見つけられなかったりします。\n\n続けますか？"_s,
    u"文字コードの確認"_s, BoxIcon::Warning, BoxButtons::YesNo, Answer::No};

void expectBox(const RecordedBox& box, const BoxRequest& want)
{
    EXPECT_EQ(box.request.text, want.text);
    EXPECT_EQ(box.request.title, want.title);
    EXPECT_EQ(box.request.icon, want.icon);
    EXPECT_EQ(box.request.buttons, want.buttons);
    EXPECT_EQ(box.request.defaultButton, want.defaultButton);
}

}  // namespace

class Utf8Notice : public RunTest {
protected:
    // The window with the bytes loaded, then read again as Shift_JIS.
    TMainForm& openAsShiftJis(const std::string& bytes)
    {
        auto& f = open(bytes);
        f.ActionReopen->trigger();
        return f;
    }
};

TEST_F(Utf8Notice, TheThirdPanelNamesUtf8WhileSuchATextIsReadAsShiftJis)
{
    const QString utf8File = tempPath(u"utf8.txt"_s);
    const QString cp932File = tempPath(u"sjis.txt"_s);
    writeBytes(utf8File, kUtf8);
    writeBytes(cp932File, kCp932);
    auto& f = makeForm(utf8File);
    QLabel* panel = f.StatusPanels[2];
    // Read as it shows it is written: nothing to say.
    EXPECT_EQ(panel->text(), QString());
    EXPECT_EQ(f.StatusFormat->text(), u"UTF-8 · CRLF"_s);
    f.ActionReopen->trigger();
    EXPECT_EQ(f.StatusFormat->text(), u"Shift_JIS · CRLF"_s);
    EXPECT_EQ(panel->text(), u"UTF-8"_s);
    EXPECT_EQ(panel->toolTip(), kHint);

    // It stays while the text is edited, saved and reverted, and goes with the text.
    type("x");
    EXPECT_EQ(panel->text(), u"UTF-8"_s);
    ui.answer(Answer::Yes);  // revert
    ui.answer(Answer::No);   // no saving under another name
    f.ActionKyusaiExecute(nullptr);
    EXPECT_EQ(panel->text(), u"UTF-8"_s);
    f.LoadDocument(cp932File);
    EXPECT_EQ(panel->text(), QString());
    EXPECT_EQ(panel->toolTip(), QString());
    f.LoadDocument(utf8File);
    EXPECT_EQ(panel->text(), QString());
    f.LoadDocument(nativePath(utf8File), TextEncoding::Cp932);
    EXPECT_EQ(panel->text(), u"UTF-8"_s);
    f.ActionNewExecute(nullptr);
    EXPECT_EQ(panel->text(), QString());
}

TEST_F(Utf8Notice, TheTextIsLoadedAndSavedByteForByte)
{
    auto& f = openAsShiftJis(kUtf8);
    EXPECT_EQ(text(), kUtf8);
    const QString copy = tempPath(u"copy.txt"_s);
    ASSERT_TRUE(f.WriteDocument(copy));
    EXPECT_EQ(readBytes(copy), kUtf8);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(Utf8Notice, TheFirstRunAsksBeforeItsConfirmationAndNoStopsIt)
{
    auto& f = openAsShiftJis(kUtf8);
    setAddition(u"#"_s, {});

    // No (the default) stops the run before its confirmation, and the next run asks again.
    for (int i = 0; i < 2; ++i) {
        f.ActionDoAddsExecute(nullptr);
        ASSERT_EQ(ui.boxes().size(), 1u);
        expectBox(ui.boxes()[0], kAdditionQuestion);
        EXPECT_EQ(text(), kUtf8);
        EXPECT_FALSE(f.modified());
        ui.clearRecords();
    }

    // Yes leads to the confirmation; from then on no run on this text asks.
    ui.answer(Answer::Yes);
    ui.answer(Answer::Yes);
    f.ActionDoAddsExecute(nullptr);
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[0].request.title, u"文字コードの確認"_s);
    EXPECT_EQ(ui.boxes()[1].request.title, u"実行確認"_s);
    EXPECT_EQ(text(), "#" + kUtf8.substr(0, 11) + "#" + kUtf8.substr(11));
    ui.clearRecords();
    ui.answer(Answer::No);  // the confirmation
    f.ActionDoAddsExecute(nullptr);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.title, u"実行確認"_s);
}

TEST_F(Utf8Notice, TheDeletionAsksInItsOwnWordsAndALoadAsksAgain)
{
    auto& f = openAsShiftJis(kUtf8);
    f.ActionCheckDel->trigger();
    f.cbDelEmptyLine->setChecked(true);
    ui.answer(Answer::Yes);
    ui.answer(Answer::No);  // the confirmation
    f.ActionDoDelsExecute(nullptr);
    ASSERT_EQ(ui.boxes().size(), 2u);
    expectBox(ui.boxes()[0], kDeletionQuestion);
    EXPECT_EQ(ui.boxes()[1].request.title, u"実行確認"_s);
    ui.clearRecords();

    // Answered once for this text; a text loaded again is asked about again.
    f.ActionDoDelsExecute(nullptr);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.title, u"実行確認"_s);
    ui.clearRecords();
    f.LoadDocument(nativePath(tempPath(u"text.txt"_s)), TextEncoding::Cp932);
    f.ActionDoDelsExecute(nullptr);
    ASSERT_EQ(ui.boxes().size(), 1u);
    expectBox(ui.boxes()[0], kDeletionQuestion);
}

TEST_F(Utf8Notice, ACodePage932TextOrAnEmptyOneIsNotAskedAbout)
{
    // Nor is a UTF-8 text read as UTF-8.
    for (const std::string& bytes : {kCp932, std::string(), std::string("plain ASCII\r\n"), kUtf8}) {
        SCOPED_TRACE(bytes);
        auto& f = open(bytes);
        setAddition(u"#"_s, {});
        ui.answer(Answer::No);
        f.ActionDoAddsExecute(nullptr);
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes()[0].request.title, u"実行確認"_s);
        EXPECT_EQ(f.StatusPanels[2]->text(), QString());
        form.reset();
        ui.clearRecords();
    }
}
