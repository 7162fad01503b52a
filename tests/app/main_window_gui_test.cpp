/*
 * Builds the main window with makeForm, drives it through its actions and real widgets, and
 * compares what the editor, the window and the message boxes then show. The ui object stands in
 * for the user: an answer is queued before the step that asks, and the boxes shown are kept in
 * ui.boxes() for checking afterwards. Documents are compared as bytes through text(), so a
 * conversion that loses something shows up. The later tests hold whole tables of commands, menus
 * and page defaults against the built window, so a command or menu item that is added, moved or
 * renamed must be changed there too.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include "app/Application.h"
#include "common/gui/ErrorBox.h"
#include "support/MainFormFixture.h"
#include "support/TestFiles.h"
#include "support/Unprivileged.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

using MainWindow = MainFormTest;

TEST_F(MainWindow, StartsEmptyOnTheAdditionPageWithTheFocusInTheHeadField)
{
    auto& f = makeForm();
    EXPECT_EQ(f.windowTitle(), u"Hemlet"_s);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(f.EditOpeningFileName->text(), QString());
    EXPECT_FALSE(f.modified());
    EXPECT_EQ(f.BakcupEdit.view(), "");
    EXPECT_EQ(f.PageControl->currentWidget(), f.TabSheetAdds);
    // QApplication::focusWidget() is null unless a window of the program has the focus, so this
    // needs a form that is shown and active, not just built.
    EXPECT_EQ(QApplication::focusWidget(), f.EditAddLeft);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(MainWindow, LoadsTheFileNamedOnTheCommandLineKeepingARelativePath)
{
    const std::string bytes = "first\r\n\x82\xa0\x82\xa2\r\n";
    writeBytes(tempPath(u"list.txt"_s), bytes);
    // The current folder belongs to the whole process. It must point at the test's folder while
    // makeForm resolves the relative name, and it is put back before the checks so that a failing
    // one cannot leave it changed for later tests.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    auto& f = makeForm(u"list.txt"_s);
    QDir::setCurrent(cwd);
    EXPECT_EQ(text(), bytes);
    EXPECT_EQ(f.EditOpeningFileName->text(), u"list.txt"_s);
    EXPECT_FALSE(f.modified());
    // BakcupEdit holds a second copy of the text as it was loaded; here it must match the file
    // byte for byte, as the editor does.
    EXPECT_EQ(f.BakcupEdit.view(), bytes);
    // Nothing to undo: the load is not an edit.
    EXPECT_FALSE(f.MainEdit->isUndoAvailable());
}

TEST_F(MainWindow, AFolderOrAMissingFileLeavesTheEmptyDocumentSilently)
{
    // Three arguments that give no document: a folder that exists, a name in it that does not, and
    // a null string.
    for (const QString& argument : {dir.path(), tempPath(u"missing.txt"_s), QString()}) {
        SCOPED_TRACE(argument.toStdString());
        auto& f = makeForm(argument, false);
        EXPECT_EQ(text(), "");
        EXPECT_EQ(f.EditOpeningFileName->text(), QString());
        EXPECT_EQ(f.BakcupEdit.view(), "");
        EXPECT_TRUE(ui.boxes().empty());
        // Destroys this round's window before the next is built, so each argument meets a fresh
        // form. The reference f dangles from here on.
        form.reset();
    }
}

TEST_F(MainWindow, AnUnreadableFileEndsTheStartWithTheErrorBox)
{
    // A process running as root can read a file whatever its mode, so chmod to 0 would prove
    // nothing there. In that case the test hands over to the unprivileged rerun and leaves.
    if (!runningUnprivileged())
        return expectUnprivilegedRerunPasses();
    const QString path = tempPath(u"locked.txt"_s);
    writeBytes(path, "secret");
    ::chmod(QFile::encodeName(path).constData(), 0);
    // Goes through the program's whole start instead of makeForm, because the exit code matters
    // too: it stays 0 although the file could not be opened.
    const int code = runHemlet(*qApp, ui, path);
    EXPECT_EQ(code, 0);
    // Must be an ASSERT: the checks below index the first box, which does not exist if none was
    // shown.
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text, u"ファイル %1 は開けません."_s.arg(path));
    EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Error);
    EXPECT_EQ(ui.boxes()[0].request.buttons, BoxButtons::Ok);
    EXPECT_EQ(ui.boxes()[0].request.title, QCoreApplication::applicationName());
    // After the error no window may be left on the screen, whichever top-level widgets still
    // exist.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

TEST_F(MainWindow, EveryByteValueSurvivesTheEditor)
{
    // Every byte value, CR and LF only as CR LF pairs; broken bytes next to each other.
    std::string bytes;
    // The counter is an int because a char could never reach 256. Value 0 is included, which
    // std::string keeps like any other byte.
    for (int b = 0; b < 256; ++b) {
        if (b == '\r' || b == '\n')
            continue;
        bytes += char(b);
        // Breaks the line after 15, 31 and so on up to 255, which gives 16 lines. CR (13) and LF
        // (10) are skipped above, so they enter the text only through these pairs.
        if (b % 16 == 15)
            bytes += "\r\n";
    }
    // Starts with a lead byte of code page 932 that is cut off by a line break, and ends without a
    // line break, so neither may be completed or added on the way through the editor.
    bytes += "\x81\r\n\x85\x40\xfd\xfe\xff\x80\xa0\xee\xef\xfa\x40";
    writeBytes(tempPath(u"all.bin"_s), bytes);
    makeForm(tempPath(u"all.bin"_s), false);
    EXPECT_EQ(text(), bytes);
}

TEST_F(MainWindow, ClosingAsksOnlyWhenTheTextIsModified)
{
    auto& f = makeForm();
    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(ui.boxes().empty());

    // Closing only hid the form, so the same object can be shown again and used for the modified
    // case.
    f.show();
    type("typed");
    ASSERT_TRUE(f.modified());
    // Queued before the trigger, since the question is asked and answered inside it. Cancel must
    // keep both the window and the typed text.
    ui.answer(Answer::Cancel);
    f.ActionAppliExit->trigger();
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text, u"編集内容が保存されていません。保存しますか？"_s);
    EXPECT_EQ(ui.boxes()[0].request.title, u"保存・破棄確認"_s);
    EXPECT_EQ(ui.boxes()[0].request.buttons, BoxButtons::YesNoCancel);
    EXPECT_EQ(ui.boxes()[0].request.defaultButton, Answer::Yes);
    EXPECT_EQ(text(), "typed");

    // The first question came from the exit action, this one from closing the window directly:
    // both ways ask while the text is modified. No closes without saving.
    ui.answer(Answer::No);
    f.close();
    EXPECT_FALSE(f.isVisible());
}

TEST_F(MainWindow, AHandlerErrorIsShownAndTheProgramGoesOn)
{
    auto& f = makeForm();
    bool ran = false;
    QAction probe;
    // Qt does not support exceptions leaving a slot, so wire has to catch what the handler throws
    // and turn it into a box. The flag tells a handler that failed from one that was never called.
    f.wire(&probe, &QAction::triggered, [&] {
        ran = true;
        throw HemletError(u"ファイル x を作成できません"_s);
    });
    probe.trigger();
    EXPECT_TRUE(ran);
    ASSERT_EQ(ui.boxes().size(), 1u);
    // The box adds the full stop: the error was thrown with a text ending in "できません" and is shown
    // ending in "できません.".
    EXPECT_EQ(ui.boxes()[0].request.text, u"ファイル x を作成できません."_s);
    EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Error);
    EXPECT_TRUE(f.isVisible());
}

namespace {

// Lists object names in menu order with "-" for a separator, so that one comparison covers the
// items, their order and their grouping.
QStringList itemsOf(const QMenu* menu)
{
    QStringList names;
    for (const QAction* a : menu->actions())
        names << (a->isSeparator() ? u"-"_s : a->objectName());
    return names;
}

}  // namespace

TEST_F(MainWindow, TheCommandTableInOrder)
{
    auto& f = makeForm(QString(), false);
    // One row per action, in the order of f.actions(). An empty caption or key is checked as
    // empty, but an empty hint means the tooltip is not checked. Keys need not be unique:
    // ActionDoAdds and ActionDoDels both have Ctrl+G.
    const struct {
        const char* name;
        QString caption;
        QString hint;
        bool picture;
        QKeySequence key;
    } rows[] = {
        {"ActionAppliExit", u"終了(&Q)"_s, u"終了(&Q)"_s, false, QKeySequence(u"Ctrl+Q"_s)},
        {"ActionNew", u"新規(&N)"_s, u"編集領域を白紙にします。"_s, true, QKeySequence(u"Ctrl+N"_s)},
        {"ActionOpen", u"開く(&O)"_s, u"ファイルを読み込みます。"_s, true, QKeySequence(u"Ctrl+O"_s)},
        {"ActionSave", u"上書き保存(&S)"_s, u"現在のファイル名で上書き保存します。"_s, true, QKeySequence(u"Ctrl+S"_s)},
        {"ActionSaveAs", u"名前を付けて保存(&A)"_s, u"別の名前を付けて保存します。"_s, true,
         QKeySequence(u"Ctrl+Alt+S"_s)},
        {"ActionDoAdds", u"実行(&D)"_s, u"各行への追加処理を開始します。"_s, false, QKeySequence(u"Ctrl+G"_s)},
        {"ActionSetCtrlView", {}, {}, false, {}},
        {"ActionCountMoji", u"ActionCountMoji"_s, u"ActionCountMoji"_s, false, {}},
        {"ActionDoDels", u"実行(&D)"_s, u"各行からの削除処理を開始します。"_s, false, QKeySequence(u"Ctrl+G"_s)},
        {"ActionCheckOnlyNum", {}, {}, false, {}},
        {"ActionEditCut", u"切り取り(&T)"_s, u"選択範囲を切り取ります。"_s, true, {}},
        {"ActionEditCopy", u"コピー(&C)"_s, u"選択範囲をコピーします。"_s, true, {}},
        {"ActionEditPaste", u"貼り付け(&P)"_s, u"クリップボードの内容を貼り付けます。"_s, true, {}},
        {"ActionEditUndo", u"元に戻す(&U)"_s, u"直前の編集操作（ユーザの直接入力に限る）を取り消します。"_s, true, {}},
        {"ActionEditSelectAll", u"すべて選択(&A)"_s, u"すべて選択(&A)"_s, false, {}},
        {"ActionPageChange", {}, {}, false, {}},
        {"ActionCheckAdd",
         {},
         u"行頭・行末へ何かを追加する処理の設定を行います。"_s,
         true,
         QKeySequence(u"Ctrl+Alt+A"_s)},
        {"ActionCheckDel", {}, u"行頭行末から何かを削除する設定を行います。"_s, true, QKeySequence(u"Ctrl+Alt+D"_s)},
        {"ActionKyusai", u"オリジナルファイルの救済(&B)"_s, u"読み込み直後の状態に戻します。"_s, true,
         QKeySequence(u"Ctrl+Alt+B"_s)},
        {"ActionInputFromHistory", {}, {}, false, {}},
        {"ActionThrowEditor", u"関連付けされているソフトウェアに渡す"_s,
         u"関連づけされているソフトウェアに渡します。"_s, true, QKeySequence(u"Ctrl+E"_s)},
        {"ActionVersionDialog",
         u"バージョン情報(&V)"_s,
         u"バージョン情報を表示します。作者への連絡もこちらから可能です。"_s,
         true,
         {}},
        {"ActionOpenHelp", u"ヘルプ(&H)"_s, u"説明書を開きます。"_s, true, QKeySequence(Qt::Key_F1)},
        // The document's format.
        {"ActionReopen", u"UTF-8 で開き直す(&R)"_s, u"ファイルを UTF-8 として読み込み直します。"_s, false, {}},
        {"ActionCodeShiftJis",
         u"Shift_JIS(&J)"_s,
         u"次の保存から Shift_JIS（コードページ932）で書き込みます。"_s,
         false,
         {}},
        {"ActionCodeUtf8", u"UTF-8(&U)"_s, u"次の保存から UTF-8 で書き込みます。"_s, false, {}},
        {"ActionCodeUtf8Bom",
         u"UTF-8 (BOM付き)(&M)"_s,
         u"次の保存から、先頭に BOM を付けた UTF-8 で書き込みます。"_s,
         false,
         {}},
        {"ActionBreakCrLf", u"CR+LF(&C)"_s, u"次の保存から、改行を CR+LF で書き込みます。"_s, false, {}},
        {"ActionBreakLf", u"LF(&L)"_s, u"次の保存から、改行を LF で書き込みます。"_s, false, {}},
    };
    const auto actions = f.actions();
    // Stops on a different count, because the loop below pairs rows and actions by index and would
    // run past the end of a shorter list.
    ASSERT_EQ(actions.size(), qsizetype(std::size(rows)));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        const QAction* a = actions.at(qsizetype(i));
        EXPECT_EQ(a->objectName(), QLatin1String(rows[i].name));
        EXPECT_EQ(a->text(), rows[i].caption);
        if (!rows[i].hint.isEmpty()) {
            EXPECT_EQ(a->toolTip(), rows[i].hint);
        }
        EXPECT_EQ(!a->icon().isNull(), rows[i].picture);
        EXPECT_EQ(a->shortcut(), rows[i].key);
    }

    // Direct children only, as FileCode and FileBreak are menus inside the first one and would
    // otherwise be counted with the four of the menu bar.
    const auto menus = f.MainMenu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(menus.size(), 4);
    EXPECT_EQ(itemsOf(menus[0]), (QStringList{u"FileNew"_s, u"FileOpen"_s, u"FileSave"_s, u"FileSaveAs"_s,
                                              u"FileBack"_s, u"-"_s, u"FileReopen"_s, u"FileCode"_s, u"FileBreak"_s,
                                              u"-"_s, u"FileExport"_s, u"-"_s, u"FileQuit"_s}));
    // The submenu and its entry in the parent menu both carry this name: itemsOf above reads it
    // from the entry's action, findChild from the menu itself.
    const auto* code = menus[0]->findChild<QMenu*>(u"FileCode"_s);
    const auto* breaks = menus[0]->findChild<QMenu*>(u"FileBreak"_s);
    ASSERT_TRUE(code && breaks);
    EXPECT_EQ(code->title(), u"保存する文字コード(&E)"_s);
    EXPECT_EQ(itemsOf(code), (QStringList{u"FileCodeShiftJis"_s, u"FileCodeUtf8"_s, u"FileCodeUtf8Bom"_s}));
    EXPECT_EQ(breaks->title(), u"保存する改行(&K)"_s);
    EXPECT_EQ(itemsOf(breaks), (QStringList{u"FileBreakCrLf"_s, u"FileBreakLf"_s}));
    EXPECT_EQ(itemsOf(menus[1]), (QStringList{u"EditUndo"_s, u"-"_s, u"EditCut"_s, u"EditCopy"_s, u"EditPaste"_s,
                                              u"-"_s, u"EditSelectall"_s}));
    EXPECT_EQ(itemsOf(menus[2]), (QStringList{u"WorkAdd"_s, u"WorkDel"_s, u"-"_s, u"WorkDoAdd"_s, u"WorkDoDel"_s}));
    EXPECT_EQ(itemsOf(menus[3]), (QStringList{u"HelpVer"_s, u"HelpOpenHelp"_s}));
    EXPECT_EQ(itemsOf(f.PopupMenu), (QStringList{u"PopupUndo"_s, u"-"_s, u"PopupCut"_s, u"PopupCopy"_s, u"PopupPaste"_s,
                                                 u"-"_s, u"PopupSelectAll"_s}));
    // Menu items are objects of their own with their own captions: ActionCheckAdd has an empty one
    // in the table, while its menu item has this text. Only the beginning is compared.
    EXPECT_TRUE(menus[2]->actions().at(0)->text().startsWith(u"追加する内容を指定(&A)"_s));

    QStringList tools;
    // Unlike the menus, the tool bar holds the form's actions themselves, hence the Action names;
    // "|" marks a separator.
    for (QAction* a : f.ToolBar->actions())
        tools << (a->isSeparator() ? u"|"_s : a->objectName());
    EXPECT_EQ(tools,
              (QStringList{u"ActionNew"_s, u"ActionOpen"_s, u"ActionSave"_s, u"ActionSaveAs"_s, u"ActionKyusai"_s,
                           u"|"_s, u"ActionEditCut"_s, u"ActionEditCopy"_s, u"ActionEditPaste"_s, u"ActionEditUndo"_s,
                           u"|"_s, u"ActionCheckAdd"_s, u"ActionCheckDel"_s, u"|"_s, u"ActionThrowEditor"_s, u"|"_s,
                           u"ActionVersionDialog"_s, u"ActionOpenHelp"_s}));
}

TEST_F(MainWindow, PagesStartWithTheirDefaults)
{
    auto& f = makeForm(QString(), false);
    // Check boxes and radio buttons share this table through their base class. Both additions
    // start ticked and both deletions unticked, and each set of radio buttons has exactly one on.
    // Changing a default means keeping that so.
    const struct {
        QAbstractButton* button;
        bool on;
    } buttons[] = {
        {f.cbAddLeft, true},
        {f.cbAddRight, true},
        {f.rbAddAll, true},
        {f.rbAddToEnd, false},
        {f.rbAddToTop, false},
        {f.cbAddWithoutEmpty, false},
        {f.cbWithoutAlreadyAdded, false},
        {f.cbDelLeft, false},
        {f.rbDelSpaceLeft, true},
        {f.rbDelNumLeft, false},
        {f.rbDelStringLeft, false},
        {f.cbDelRight, false},
        {f.rbDelSpaceRight, true},
        {f.rbDelNumRight, false},
        {f.rbDelStringRight, false},
        {f.cbDelEmptyLine, false},
        {f.rbDelAll, true},
        {f.rbDelToEnd, false},
        {f.rbDelToTop, false},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button->objectName().toStdString());
        EXPECT_EQ(b.button->isChecked(), b.on);
    }
    for (QLineEdit* e : {f.EditAddLeft, f.EditAddRight, f.EditDelNumLeft, f.EditDelNumRight, f.EditDelStringLeft,
                         f.EditDelStringRight})
        EXPECT_EQ(e->text(), QString()) << e->objectName().toStdString();
    // The byte counters must read "0" from the start, not stay blank until the first edit.
    for (QLabel* l : {f.LabelAddLeftBytes, f.LabelAddRightBytes, f.LabelDelLeftBytes, f.LabelDelRightBytes})
        EXPECT_EQ(l->text(), u"0"_s) << l->objectName().toStdString();
    EXPECT_EQ(f.PageControl->tabText(0), u"行頭・行末へ追加"_s);
    EXPECT_EQ(f.PageControl->tabText(1), u"行頭・行末から削除"_s);
    EXPECT_EQ(f.BtnHistory1->text(), u"履歴(&1)"_s);
    // The digit in the caption is the Alt key, not the number in the member's name: BtnHistory4
    // answers to 2.
    EXPECT_EQ(f.BtnHistory4->text(), u"履歴(&2)"_s);
    EXPECT_TRUE(f.cbWithoutAlreadyAdded->toolTip().startsWith(u"追加しようとしている文字列が既に存在する行へは"_s));
    EXPECT_EQ(f.StatusPanels[2]->text(), QString());
}
