// An input method's composition is shown in the text while the person
// composes; given up, it leaves the text and its modified flag as they were.
#include <QInputMethodEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "common/gui/TextEditor.h"

using namespace hemlet;

namespace {

// Each test starts from a focused editor holding "abc" and one line break, unmodified and with the
// caret at the start.
struct Composition : ::testing::Test {
    TextEditor editor;
    void SetUp() override
    {
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        editor.setBytes("abc\r\n");
        // Cleared after the text is set, so a flag found later comes from the test's own input.
        editor.setDocumentModified(false);
        editor.setFocus();
    }
    // One call is one step of a composition: the preedit replaces the one before, and an empty
    // preedit without a commit gives it up.
    void compose(const QString& preedit, const QString& commit = QString())
    {
        QInputMethodEvent event(preedit, {});
        // A null commit means that none is sent.
        if (!commit.isNull())
            event.setCommitString(commit);
        QCoreApplication::sendEvent(&editor, &event);
    }
    std::string text()
    {
        std::string out;
        editor.encodeText(out);
        return out;
    }
};

TEST_F(Composition, GivenUpLeavesTextAndFlag)
{
    compose(QStringLiteral("か"));
    compose(QStringLiteral("かな"));
    compose(QString());
    EXPECT_EQ(text(), "abc\r\n");
    EXPECT_FALSE(editor.documentModified());
}

TEST_F(Composition, CommittedTextMarksTheTextModified)
{
    compose(QStringLiteral("か"));
    compose(QString(), QStringLiteral("仮"));
    // Split in two because a hex escape takes in all the hex digits after it, and a, b and c are
    // hex digits.
    EXPECT_EQ(text(),
              "\x89\xbc"
              "abc\r\n");
    EXPECT_TRUE(editor.documentModified());
}

TEST_F(Composition, GivenUpAfterAnEditKeepsTheEarlierChange)
{
    QTest::keyClick(&editor, Qt::Key_X);
    ASSERT_TRUE(editor.documentModified());
    editor.setDocumentModified(true);
    compose(QStringLiteral("か"));
    compose(QString());
    EXPECT_EQ(text(), "xabc\r\n");
    EXPECT_TRUE(editor.documentModified());
}

// Starting to compose deletes the selected "abc". Giving up removes only the composition, so the
// deletion stands and the text counts as modified.
TEST_F(Composition, BegunOverASelectionKeepsItsDeletion)
{
    editor.setSelection(0, 0, 0, 3);
    compose(QStringLiteral("か"));
    compose(QString());
    EXPECT_EQ(text(), "\r\n");
    EXPECT_TRUE(editor.documentModified());
}

}  // namespace
