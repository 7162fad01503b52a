// The real message box (not the tests' scripted one) shows its text as the
// program wrote it: quoted strings that look like markup stay visible
// characters, and nothing in them becomes a link.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/gui/Ui.h"

using namespace hemlet;

namespace {

struct Shown {
    bool found = false;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    bool linksReachable = true;
};

// Shows the box through QtUi and reads it once it is up, then answers OK.
Shown showAndRead(const QString& text)
{
    Shown shown;
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown.found = true;
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            shown.text = label->text();
            shown.format = label->textFormat();
            // Plain text holds no anchor, and nothing would be opened if it did.
            shown.linksReachable = label->textFormat() != Qt::PlainText || label->openExternalLinks();
        }
        box->button(QMessageBox::Ok)->click();
    });
    QtUi ui;
    ui.messageBox(nullptr, {text, QStringLiteral("確認"), BoxIcon::Information, BoxButtons::Ok, Answer::Ok});
    return shown;
}

TEST(RealMessageBox, ShowsQuotedStringsAsPlainText)
{
    // clang-format off
    const QString cases[] = {
        QStringLiteral("行頭へ「<br>」、行末へ「<b>」を追加しますか？"),
        QStringLiteral("ファイル /tmp/<a href=http://evil.example>ここをクリック</a>/x.txt を作成できません"),
        QStringLiteral("&amp; &lt;i&gt; <i>斜体</i>"),
    };
    // clang-format on
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        const Shown shown = showAndRead(text);
        ASSERT_TRUE(shown.found);
        EXPECT_EQ(shown.format, Qt::PlainText);
        EXPECT_EQ(shown.text, text);
        EXPECT_FALSE(shown.linksReachable);
    }
}

}  // namespace
