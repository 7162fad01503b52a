// Every Alt+letter of a window reaches exactly one control or menu, so that
// one press does what its underlined letter says (two controls sharing a
// letter would each only take the focus on the first press); and the items
// of every menu have letters of their own. Walked over every window, so that
// a control added later cannot bring a clash back unseen.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QTest>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/VerInfoUnit.h"
#include "history/gui/HistoryModel.h"
#include "history/gui/HistoryUnit.h"
#include "processing/gui/ProgressUnit.h"
#include "support/MainFormFixture.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The letter after a single "&" of a caption, upper case; none without one.
QChar mnemonicOf(const QString& caption)
{
    for (qsizetype i = caption.indexOf(u'&'); i >= 0 && i + 1 < caption.size(); i = caption.indexOf(u'&', i + 2)) {
        if (caption[i + 1] != u'&')
            return caption[i + 1].toUpper();
    }
    return {};
}

// Takes the shortcut events an Alt+letter sends instead of letting them act.
class ShortcutsCaught : public QObject {
public:
    ShortcutsCaught() { qApp->installEventFilter(this); }
    ~ShortcutsCaught() override { qApp->removeEventFilter(this); }
    ShortcutsCaught(const ShortcutsCaught&) = delete;
    ShortcutsCaught& operator=(const ShortcutsCaught&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        reached.push_back(watched->objectName().isEmpty() ? QString::fromLatin1(watched->metaObject()->className())
                                                          : watched->objectName());
        ambiguous = ambiguous || static_cast<QShortcutEvent*>(event)->isAmbiguous();
        return true;
    }

    std::vector<QString> reached;
    bool ambiguous = false;
};

// The letters the window's visible controls and menu bar underline.
std::set<QChar> underlinedLetters(QWidget& window)
{
    std::set<QChar> letters;
    const auto note = [&](const QString& caption) {
        if (const QChar c = mnemonicOf(caption); !c.isNull())
            letters.insert(c);
    };
    // A disabled control's letter does nothing, as it should.
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->isEnabled())
            note(button->text());
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisible() && label->isEnabled())
            note(label->text());
    for (QMenuBar* bar : window.findChildren<QMenuBar*>())
        for (QAction* menu : bar->actions())
            note(menu->text());
    return letters;
}

// For every letter and digit, whom Alt with it reaches from the window's
// focus; a failure names the letter, the controls and whether Qt found it
// ambiguous.
void expectEachAltLetterReachesOneControl(QWidget& window, const char* name)
{
    SCOPED_TRACE(name);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
    const std::set<QChar> underlined = underlinedLetters(window);
    EXPECT_GE(underlined.size(), 1u);
    ShortcutsCaught caught;
    for (const QChar letter : u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"_s) {
        caught.reached.clear();
        caught.ambiguous = false;
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        const auto key = static_cast<Qt::Key>(letter.unicode());  // Qt's keys of letters and digits are their codes
        QTest::keyClick(focus, key, Qt::AltModifier);
        QTest::keyClick(focus, key, Qt::AltModifier | Qt::ShiftModifier);  // the same letter, capital
        const QString reached = [&] {
            QStringList names;
            for (const QString& r : caught.reached)
                names << r;
            return names.join(u", "_s);
        }();
        SCOPED_TRACE("Alt+" + QString(letter).toStdString() + " reached: " + reached.toStdString());
        EXPECT_FALSE(caught.ambiguous);
        if (underlined.count(letter)) {
            EXPECT_FALSE(caught.reached.empty()) << "an underlined letter that reaches nothing";
        }
        std::set<QString> whom(caught.reached.begin(), caught.reached.end());
        EXPECT_LE(whom.size(), 1u);
    }
}

// Within each menu, the visible items underline different letters, as a
// letter typed in an open menu picks the item at once only then.
void expectMenusLettersDiffer(QWidget& window, const char* name)
{
    SCOPED_TRACE(name);
    QList<QMenu*> menus = window.findChildren<QMenu*>();
    for (QMenuBar* bar : window.findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (a->menu() && !menus.contains(a->menu()))
                menus.push_back(a->menu());
    EXPECT_FALSE(menus.empty());
    for (QMenu* menu : menus) {
        std::map<QChar, QString> owners;
        for (QAction* item : menu->actions()) {
            if (item->isSeparator() || !item->isVisible())
                continue;
            const QChar c = mnemonicOf(item->text());
            if (c.isNull())
                continue;
            const auto [at, fresh] = owners.emplace(c, item->objectName());
            EXPECT_TRUE(fresh) << menu->objectName().toStdString() << ": " << at->second.toStdString() << " and "
                               << item->objectName().toStdString() << " both underline " << QString(c).toStdString();
        }
    }
}

using Mnemonics = MainFormTest;

TEST_F(Mnemonics, EachAltLetterOfTheMainWindowReachesOneControlOnEitherPage)
{
    auto& f = makeForm();
    f.EditAddLeft->setFocus(Qt::OtherFocusReason);
    expectEachAltLetterReachesOneControl(f, "addition page");
    expectMenusLettersDiffer(f, "addition page");
    f.ActionCheckDel->trigger();
    f.cbDelLeft->setFocus(Qt::OtherFocusReason);
    expectEachAltLetterReachesOneControl(f, "deletion page");
    expectMenusLettersDiffer(f, "deletion page");
}

TEST_F(Mnemonics, EachAltLetterOfTheDialogsReachesOneControl)
{
    TProgressForm progress(ui);
    progress.pumpEvents = [] {};
    progress.progressStart(10);
    expectEachAltLetterReachesOneControl(progress, "progress dialog");
    progress.progressEnd();

    HistoryModel model;
    THistoryForm picker(ui, model);
    picker.show();
    expectMenusLettersDiffer(picker, "history picker");
    picker.hide();

    TVersionForm about(ui);
    about.show();
    if (!underlinedLetters(about).empty())
        expectEachAltLetterReachesOneControl(about, "about box");
}

// The captions the clashes were settled with, and those they left alone.
TEST_F(Mnemonics, TheCaptionsThatShareNoLetter)
{
    auto& f = makeForm();
    EXPECT_EQ(f.cbAddWithoutEmpty->text(), u"空行(&K)"_s);
    EXPECT_EQ(f.cbWithoutAlreadyAdded->text(), u"指定文字列が既にある行(&P)"_s);
    EXPECT_EQ(f.cbDelEmptyLine->text(), u"空行を削除(&K)"_s);
    EXPECT_EQ(f.cbAddRight->text(), u"行末へ追加(&R)"_s);
    EXPECT_EQ(f.MainMenu->actions().at(1)->text(), u"編集(&E)"_s);
}

}  // namespace
