// Documents as they are written: Shift_JIS or UTF-8 (with or without a
// byte-order mark), with CR LF, LF or mixed breaks. Each opens in its format
// and every run saves what hemlet-batch makes of the same bytes (with the
// breaks the save writes); the counters and the status bar count in it. The
// commands read the file again in the other encoding and change what the
// next save writes.
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTest>
#include <functional>
#include <memory>

#include "history/gui/HistoryUnit.h"
#include "history/core/history_list.h"
#include "history/gui/InputHistory.h"
#include "processing/run_fixture.h"
#include "text/cp932.h"
#include "text/line_breaks.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Sci = QsciScintillaBase;

const std::string kBom = "\xEF\xBB\xBF";

std::string inCp932(std::string_view utf8)
{
    std::string bytes;
    EXPECT_FALSE(cp932::fromUtf8(utf8, bytes).has_value());
    return bytes;
}

enum class Encoding { ShiftJis, Utf8, Utf8Bom };
enum class Breaks { CrLf, Lf, Mixed };

struct Format {
    const char* name;
    Encoding encoding;
    Breaks breaks;
    QString shown;  // the status bar's name of it
};

// clang-format off
const Format kFormats[] = {
    {"Shift_JIS, CR LF",       Encoding::ShiftJis, Breaks::CrLf,  u"Shift_JIS · CRLF"_s},
    {"Shift_JIS, LF",          Encoding::ShiftJis, Breaks::Lf,    u"Shift_JIS · LF"_s},
    {"Shift_JIS, mixed",       Encoding::ShiftJis, Breaks::Mixed, u"Shift_JIS · CRLF"_s},
    {"UTF-8, CR LF",           Encoding::Utf8,     Breaks::CrLf,  u"UTF-8 · CRLF"_s},
    {"UTF-8, LF",              Encoding::Utf8,     Breaks::Lf,    u"UTF-8 · LF"_s},
    {"UTF-8, mixed",           Encoding::Utf8,     Breaks::Mixed, u"UTF-8 · CRLF"_s},
    {"UTF-8 with BOM, CR LF",  Encoding::Utf8Bom,  Breaks::CrLf,  u"UTF-8 (BOM) · CRLF"_s},
    {"UTF-8 with BOM, LF",     Encoding::Utf8Bom,  Breaks::Lf,    u"UTF-8 (BOM) · LF"_s},
    {"UTF-8 with BOM, mixed",  Encoding::Utf8Bom,  Breaks::Mixed, u"UTF-8 (BOM) · CRLF"_s},
};
// clang-format on

// Japanese lines with the runs' strings at both ends, blanks at both ends,
// an empty line and ASCII, in UTF-8.
const char* const kLines[] = {"  ・日本語の行。 ", "", "\tかな・カナ。。", "abc", "全角　空白", "・表示。"};

std::string sample(const Format& format)
{
    std::string text = format.encoding == Encoding::Utf8Bom ? kBom : std::string();
    for (std::size_t i = 0; i < std::size(kLines); ++i) {
        text += format.encoding == Encoding::ShiftJis ? inCp932(kLines[i]) : std::string(kLines[i]);
        const bool crLf = format.breaks == Breaks::CrLf || (format.breaks == Breaks::Mixed && i % 2 == 0);
        text += crLf ? "\r\n" : "\n";
    }
    return text;
}

// The bytes a save writes of a text with the format's breaks: mixed ones all become CR LF.
std::string asSaved(std::string bytes, const Format& format)
{
    if (format.breaks == Breaks::Mixed)
        useCrLfBreaks(bytes);
    return bytes;
}

// What hemlet-batch makes of the bytes, reading them in the encoding they show.
std::string batchResult(const QString& folder, const std::string& bytes, const QStringList& args)
{
    const QString in = folder + u"/batch-in.txt"_s, out = folder + u"/batch-out.txt"_s;
    writeBytes(in, bytes);
    QProcess batch;
    batch.start(QStringLiteral(HEMLET_BATCH_PATH), args + QStringList{u"-q"_s, u"-o"_s, out, in});
    EXPECT_TRUE(batch.waitForFinished(20000));
    EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    return readBytes(out);
}

struct Operation {
    const char* name;
    QStringList batch;  // hemlet-batch's arguments
    std::function<void(TMainForm&)> set;
    bool addition;
};

void setCount(QLineEdit* field, const QString& count) { field->setText(count); }

}  // namespace

class DocumentFormats : public RunTest {
protected:
    // The window, a picker with its history, for the tests of recording.
    THistoryForm& makeHistory()
    {
        input = std::make_unique<InputHistory>(ui);
        history = std::make_unique<THistoryForm>(ui, input->model());
        form->useHistoryPicker(history.get());
        history->setEntries({});
        return *history;
    }

    void TearDown() override
    {
        RunTest::TearDown();
        history.reset();
        input.reset();
    }

    void caretToEndOfFirstLine()
    {
        auto* edit = form->MainEdit;
        edit->SendScintilla(Sci::SCI_GOTOPOS, edit->SendScintilla(Sci::SCI_GETLINEENDPOSITION, 0UL));
        QApplication::processEvents();
    }

    std::string saved()
    {
        form->ActionSave->trigger();
        EXPECT_TRUE(form->SaveSucceeded);
        return readBytes(tempPath(u"text.txt"_s));
    }

    std::unique_ptr<InputHistory> input;
    std::unique_ptr<THistoryForm> history;
};

TEST_F(DocumentFormats, EachOpensInItsFormatAndCountsInIt)
{
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::string bytes = sample(format);
        auto& f = open(bytes);
        EXPECT_EQ(f.StatusFormat->text(), format.shown);
        // The text reads as written: the first line is Japanese in the editor.
        EXPECT_TRUE(f.MainEdit->utf8().starts_with(kLines[0]));
        // The total is what a save writes, the byte-order mark included; the
        // column counts the line's own bytes.
        const std::string file = asSaved(bytes, format);
        EXPECT_EQ(f.StatusPanels[1]->text(), u"全6行 %1文字"_s.arg(file.size()));
        caretToEndOfFirstLine();
        const std::size_t firstLine =
            format.encoding == Encoding::ShiftJis ? inCp932(kLines[0]).size() : std::string_view(kLines[0]).size();
        EXPECT_EQ(f.StatusPanels[0]->text(), u"1行 %1桁"_s.arg(firstLine + 1));
        f.EditAddLeft->setText(u"・。"_s);
        EXPECT_EQ(f.LabelAddLeftBytes->text(), format.encoding == Encoding::ShiftJis ? u"4"_s : u"6"_s);
        f.EditAddLeft->clear();
        // Saved unchanged, it comes back unchanged (mixed breaks as CR LF).
        f.setModified(true);
        EXPECT_EQ(saved(), file);
        EXPECT_TRUE(ui.boxes().empty());
        form.reset();
    }
}

// The same table run both ways: the window's save and hemlet-batch's output
// of the same bytes, for every format.
TEST_F(DocumentFormats, RunsSaveWhatHemletBatchMakesOfTheSameBytes)
{
    const Operation operations[] = {
        {"add at both ends",
         {u"add"_s, u"--head"_s, u"・"_s, u"--end"_s, u"。"_s},
         [this](TMainForm&) { setAddition(u"・"_s, u"。"_s); },
         true},
        {"add where absent, empty lines left",
         {u"add"_s, u"--head"_s, u"・"_s, u"--end"_s, u"。"_s, u"--skip-empty"_s, u"--skip-present"_s},
         [this](TMainForm& f) {
             setAddition(u"・"_s, u"。"_s);
             f.cbAddWithoutEmpty->setChecked(true);
             f.cbWithoutAlreadyAdded->setChecked(true);
         },
         true},
        {"delete counts, cutting characters",
         {u"delete"_s, u"--head"_s, u"bytes:3"_s, u"--end"_s, u"bytes:4"_s},
         [](TMainForm& f) {
             setCount(f.EditDelNumLeft, u"3"_s);
             setCount(f.EditDelNumRight, u"4"_s);
         },
         false},
        {"delete strings",
         {u"delete"_s, u"--head"_s, u"string:・"_s, u"--end"_s, u"string:。"_s},
         [](TMainForm& f) {
             f.EditDelStringLeft->setText(u"・"_s);
             f.EditDelStringRight->setText(u"。"_s);
         },
         false},
        {"delete blanks and empty lines",
         {u"delete"_s, u"--head"_s, u"blanks"_s, u"--end"_s, u"blanks"_s, u"--empty-lines"_s},
         [](TMainForm& f) {
             f.cbDelLeft->setChecked(true);
             f.cbDelRight->setChecked(true);
             f.cbDelEmptyLine->setChecked(true);
         },
         false},
        {"delete empty lines only",
         {u"delete"_s, u"--empty-lines"_s},
         [](TMainForm& f) { f.cbDelEmptyLine->setChecked(true); },
         false},
    };
    for (const Format& format : kFormats) {
        for (const Operation& op : operations) {
            SCOPED_TRACE(std::string(format.name) + ": " + op.name);
            const std::string bytes = sample(format);
            const std::string want = asSaved(batchResult(dir.path(), bytes, op.batch), format);
            auto& f = open(bytes);
            op.set(f);
            if (op.addition) {
                f.ActionDoAddsExecute(nullptr);
            } else {
                f.ActionCheckDel->trigger();
                f.ActionDoDelsExecute(nullptr);
            }
            ASSERT_EQ(ui.boxes().size(), 1u) << "only the confirmation";
            EXPECT_EQ(ui.boxes()[0].request.title, u"実行確認"_s);
            EXPECT_NE(want, asSaved(bytes, format)) << "the run changes something";
            EXPECT_EQ(saved(), want);
            EXPECT_EQ(f.StatusFormat->text(), format.shown);
            // The status bar's total is what was saved.
            QApplication::processEvents();
            EXPECT_TRUE(f.StatusPanels[1]->text().endsWith(u" %1文字"_s.arg(want.size())));
            ui.clearRecords();
            form.reset();
        }
    }
}

TEST_F(DocumentFormats, ReopenReadsTheFileInTheOtherEncoding)
{
    const std::string utf8 = "\xE3\x81\x82\xE3\x81\x84\n";  // あい, LF
    auto& f = open(utf8);
    EXPECT_EQ(f.ActionReopen->text(), u"Shift_JIS で開き直す(&R)"_s);
    f.ActionReopen->trigger();
    EXPECT_EQ(f.StatusFormat->text(), u"Shift_JIS · LF"_s);
    EXPECT_EQ(f.ActionReopen->text(), u"UTF-8 で開き直す(&R)"_s);
    EXPECT_EQ(f.MainEdit->utf8(), cp932::toUtf8(utf8));
    EXPECT_FALSE(f.modified());
    EXPECT_TRUE(ui.boxes().empty());
    // The menu item follows the command's caption.
    const auto* file = f.MainMenu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).at(0);
    EXPECT_TRUE(file->findChild<QAction*>(u"FileReopen"_s)->text().startsWith(u"UTF-8 で開き直す(&R)"_s));

    // With changes, the save question comes first: Cancel keeps all as it is,
    // No gives the changes up.
    type("x");
    ui.answer(Answer::Cancel);
    f.ActionReopen->trigger();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.title, u"保存・破棄確認"_s);
    EXPECT_EQ(f.StatusFormat->text(), u"Shift_JIS · LF"_s);
    EXPECT_TRUE(f.modified());
    ui.answer(Answer::No);
    f.ActionReopen->trigger();
    EXPECT_EQ(f.StatusFormat->text(), u"UTF-8 · LF"_s);
    EXPECT_EQ(f.MainEdit->utf8(), utf8);
    EXPECT_FALSE(f.modified());

    // Code page 932 read as UTF-8 is kept byte for byte, and a cut character too.
    const std::string sjis = "\x82\xA0\x95\x5C\r\n\x82";
    writeBytes(tempPath(u"text.txt"_s), sjis);
    f.LoadDocument(tempPath(u"text.txt"_s));
    EXPECT_EQ(f.StatusFormat->text(), u"Shift_JIS · CRLF"_s);
    f.ActionReopen->trigger();
    EXPECT_EQ(f.StatusFormat->text(), u"UTF-8 · CRLF"_s);
    EXPECT_EQ(f.StatusPanels[1]->text(), u"全2行 7文字"_s);
    f.setModified(true);
    EXPECT_EQ(saved(), sjis);

    // A text without a file has nothing to read again.
    ui.clearRecords();
    f.ActionNew->trigger();
    EXPECT_EQ(f.StatusFormat->text(), u"Shift_JIS · CRLF"_s);
    f.ActionReopen->trigger();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text, u"ファイル名が決まっていないうちは、実行できません。"_s);
    EXPECT_EQ(ui.boxes()[0].request.title, u"準備不足"_s);
    EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Information);
}

TEST_F(DocumentFormats, ConvertingToUtf8ShowsPairsAsTheirCharactersAndKeepsBrokenBytes)
{
    // ⅰ as EE EF (Windows writes it FA 40), a byte of no character, あ.
    auto& f = open("\xEE\xEF\x80\x82\xA0\r\n");
    f.EditAddLeft->setText(u"あ"_s);
    EXPECT_EQ(f.LabelAddLeftBytes->text(), u"2"_s);
    f.ActionCodeUtf8->trigger();
    EXPECT_TRUE(f.modified());
    EXPECT_EQ(f.StatusFormat->text(), u"UTF-8 · CRLF"_s);
    EXPECT_TRUE(f.ActionCodeUtf8->isChecked());
    EXPECT_FALSE(f.ActionCodeShiftJis->isChecked());
    EXPECT_EQ(f.LabelAddLeftBytes->text(), u"3"_s) << "the counters count in the new encoding";
    EXPECT_EQ(f.StatusPanels[1]->text(), u"全1行 9文字"_s);
    EXPECT_EQ(saved(), "\xE2\x85\xB0\x80\xE3\x81\x82\r\n");
    f.ActionCodeUtf8Bom->trigger();
    EXPECT_EQ(f.StatusFormat->text(), u"UTF-8 (BOM) · CRLF"_s);
    EXPECT_EQ(f.StatusPanels[1]->text(), u"全1行 12文字"_s);
    EXPECT_EQ(saved(), kBom + "\xE2\x85\xB0\x80\xE3\x81\x82\r\n");
    EXPECT_TRUE(ui.boxes().empty());

    // The revert brings back the text and the format as loaded.
    ui.answer(Answer::Yes);
    ui.answer(Answer::No);
    f.ActionKyusai->trigger();
    EXPECT_EQ(f.StatusFormat->text(), u"Shift_JIS · CRLF"_s);
    EXPECT_EQ(f.MainEdit->utf8(), cp932::toUtf8("\xEE\xEF\x80\x82\xA0\r\n"));
    EXPECT_EQ(f.LabelAddLeftBytes->text(), u"2"_s);
}

TEST_F(DocumentFormats, ConvertingToShiftJisRefusesACharacterItCannotHold)
{
    auto& f = open("ab\n\xE3\x81\x82\xF0\x9F\x98\x80\n");  // ab, あ😀; LF
    f.ActionCodeShiftJis->trigger();
    ASSERT_EQ(ui.boxes().size(), 1u);
    const BoxRequest& box = ui.boxes()[0].request;
    EXPECT_EQ(box.text,
              u"2行目の2文字目にある文字「😀」(U+1F600) は、シフトJISで表せません。\n\n"
              u"この文字を削除するか別の文字に置き換えてから、もう一度選んで下さい。"_s);
    EXPECT_EQ(box.title, u"変換できない文字"_s);
    EXPECT_EQ(box.icon, BoxIcon::Warning);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    // The format stays, and its marks with it, on the commands and on the
    // menu's radio items, also when the item is what was chosen.
    EXPECT_EQ(f.StatusFormat->text(), u"UTF-8 · LF"_s);
    EXPECT_TRUE(f.ActionCodeUtf8->isChecked());
    EXPECT_FALSE(f.ActionCodeShiftJis->isChecked());
    EXPECT_FALSE(f.modified());
    const auto* code = f.MainMenu->findChild<QMenu*>(u"FileCode"_s);
    ASSERT_TRUE(code);
    code->findChild<QAction*>(u"FileCodeShiftJis"_s)->trigger();
    EXPECT_EQ(ui.boxes().size(), 2u);
    EXPECT_FALSE(code->findChild<QAction*>(u"FileCodeShiftJis"_s)->isChecked());
    EXPECT_TRUE(code->findChild<QAction*>(u"FileCodeUtf8"_s)->isChecked());
    EXPECT_FALSE(code->findChild<QAction*>(u"FileCodeUtf8Bom"_s)->isChecked());
    EXPECT_TRUE(f.ActionCodeUtf8->isChecked());

    // Without it, the look-alike 〜 takes the Windows twin code page 932 writes for it.
    f.MainEdit->SendScintilla(Sci::SCI_SETTEXT, "ab\n\xE3\x80\x9C\n");
    ui.clearRecords();
    f.ActionCodeShiftJis->trigger();
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(f.StatusFormat->text(), u"Shift_JIS · LF"_s);
    EXPECT_EQ(f.MainEdit->utf8(), "ab\n\xEF\xBD\x9E\n");
    EXPECT_EQ(saved(), "ab\n\x81\x60\n");
}

TEST_F(DocumentFormats, TheBreakCommandsSetWhatTheSaveAndTheEnterKeyWrite)
{
    auto& f = open("a\r\nb\r\n");
    f.ActionBreakLf->trigger();
    EXPECT_TRUE(f.modified());
    EXPECT_EQ(f.StatusFormat->text(), u"Shift_JIS · LF"_s);
    EXPECT_EQ(f.StatusPanels[1]->text(), u"全2行 4文字"_s);
    f.MainEdit->setFocus();
    f.MainEdit->SendScintilla(Sci::SCI_DOCUMENTEND);
    QTest::keyClick(f.MainEdit, Qt::Key_C);
    QTest::keyClick(f.MainEdit, Qt::Key_Return);
    EXPECT_EQ(saved(), "a\nb\nc\n");
    f.ActionBreakCrLf->trigger();
    EXPECT_EQ(saved(), "a\r\nb\r\nc\r\n");
}

// The history file stays code page 932: a UTF-8 document's string that code
// page 932 cannot hold is left out, the others go in as code page 932.
TEST_F(DocumentFormats, HistoryRecordsUtf8StringsInCodePage932)
{
    auto& f = open("\xE3\x81\x82\n");
    auto& h = makeHistory();
    setAddition(u"😀"_s, u"。"_s);
    f.ActionDoAddsExecute(nullptr);
    EXPECT_EQ(saved(), "\xF0\x9F\x98\x80\xE3\x81\x82\xE3\x80\x82\n");
    EXPECT_EQ(h.entries(), (HistoryList{"\x81\x42"}));
    f.ActionCheckDel->trigger();
    f.EditDelStringLeft->setText(u"〜"_s);
    f.ActionDoDelsExecute(nullptr);
    EXPECT_EQ(h.entries(), (HistoryList{"\x81\x42", "\x81\x60"}));
}
