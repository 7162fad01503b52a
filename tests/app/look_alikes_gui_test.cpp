// The look-alikes that Linux input methods give (U+301C and its kin), wherever
// the window turns text into code page 932: the fields' byte counters, a run,
// the history and saving all write the bytes of their Windows twins.
#include <QLabel>
#include <QLineEdit>

#include "history/gui/HistoryUnit.h"
#include "processing/run_fixture.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class LookAlikes : public RunTest {
protected:
    void TearDown() override
    {
        if (form)
            form->useHistoryPicker(nullptr);
        RunTest::TearDown();
        history.reset();
    }
    HistoryModel list;
    std::unique_ptr<THistoryForm> history;
};

TEST_F(LookAlikes, WrittenWithTheirTwinsBytesEverywhere)
{
    auto& f = open("a\r\n");
    history = std::make_unique<THistoryForm>(ui, list);
    f.useHistoryPicker(history.get());

    setAddition(u"\u301C\u2212"_s, u"\u2016\u00A2"_s);
    EXPECT_EQ(f.LabelAddLeftBytes->text(), u"4"_s);
    EXPECT_EQ(f.LabelAddRightBytes->text(), u"4"_s);
    ui.answer(Answer::Yes);  // the confirmation
    f.ActionDoAddsExecute(f.ActionDoAdds);
    EXPECT_EQ(text(),
              "\x81\x60\x81\x7C"
              "a"
              "\x81\x61\x81\x91"
              "\r\n");
    const HistoryList entries = history->entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(HistoryList(entries.end() - 2, entries.end()), (HistoryList{"\x81\x60\x81\x7C", "\x81\x61\x81\x91"}));

    // Typed into the text: saved, not refused.
    f.MainEdit->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    f.MainEdit->SendScintilla(QsciScintillaBase::SCI_REPLACESEL,
                              "\xE2\x80\x94\xC2\xA5\xE2\x80\xBE\xC2\xA3\xC2\xAC");  // —¥‾£¬
    f.ActionSave->trigger();
    EXPECT_TRUE(ui.boxes().size() == 1u) << "only the confirmation";
    EXPECT_EQ(readBytes(tempPath(u"text.txt"_s)),
              "\x81\x60\x81\x7C"
              "a"
              "\x81\x61\x81\x91"
              "\r\n"
              "\x81\x5C\x5C\x7E\x81\x92\x81\xCA");
}

}  // namespace
