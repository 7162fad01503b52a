/*
 * Builds the main window and ties its parts together. createActions makes the commands; the menus
 * show items that follow them, the tool bar shows the commands themselves, and triggering either
 * one ends in a TMainForm handler that receives the command as its sender. The handlers at the end
 * of the file pass the call on to settings_, runs_ or history_. The commands must therefore exist
 * before the menus, the tool bar and settings_ are made from them, and those three objects before
 * a handler that uses them is called. Closing is refused during a run and otherwise depends on the
 * question about unsaved changes.
 */
#include "app/MainUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "app/Icons.h"
#include "app/WindowKeys.h"
#include "common/gui/NativePaths.h"
#include "common/gui/TextEditor.h"
#include "common/gui/WidgetHelpers.h"
#include "history/gui/HistoryCommands.h"
#include "processing/gui/RunCommands.h"
#include "settings/gui/SettingCommands.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

namespace {

// A menu item that follows a command: its caption (unless it has its own),
// picture, key, enabled, visible and checked state, and runs it. The key is
// only displayed here; the command itself owns it.
QAction* itemFollowing(QObject* parent, const char* name, QAction* command, const QString& caption = QString())
{
    auto* item = new QAction(parent);
    item->setObjectName(QLatin1String(name));
    // Copied once and not by sync, so a command must be made checkable before its item is created.
    // createActions does that, and the constructor calls it before createMenus.
    item->setCheckable(command->isCheckable());
    // Captures by value, because the connections below keep the lambda long after this function
    // has returned.
    auto sync = [item, command, caption] {
        QString text = caption.isEmpty() ? command->text() : caption;
        // The tab splits the caption from the key, which a menu shows in a column of its own:
        // 終了(&Q) with Ctrl+Q becomes 終了(&Q), a tab and Ctrl+Q. Setting the shortcut on the item as
        // well would give the key two owners, and Qt triggers neither of two enabled actions that
        // share a key in the same context.
        if (!command->shortcut().isEmpty())
            text += QLatin1Char('\t') + command->shortcut().toString(QKeySequence::NativeText);
        item->setText(text);
        item->setIcon(command->icon());
        item->setToolTip(command->toolTip());
        item->setStatusTip(command->statusTip());
        item->setEnabled(command->isEnabled());
        item->setVisible(command->isVisible());
        // setChecked emits toggled but not triggered, so following a command's mark does not run
        // the command again.
        item->setChecked(command->isChecked());
    };
    sync();
    QObject::connect(command, &QAction::changed, item, sync);
    QObject::connect(command, &QAction::toggled, item, sync);
    // Triggers the command instead of calling its handler, so the handler gets the command as its
    // sender and not this item. ActionFormatExecute relies on that when it compares Sender with
    // the format commands.
    QObject::connect(item, &QAction::triggered, command, [command] { command->trigger(); });
    return item;
}

}  // namespace

TMainForm::TMainForm(Ui& ui, const QString& argument) : TMainForm(ui, nativePath(argument)) {}

// The steps build on each other: the actions come before the menus, settings_ and the tool bar
// that take them, and MainEdit before runs_, which gets a reference to it. The first document is
// set up near the end, once the layout and the status bar are in place.
TMainForm::TMainForm(Ui& ui, const std::string& argument) : ui_(ui)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Hemlet"));
    setFont(interfaceFont());
    resize(696, 480);
    setAcceptDrops(true);

    MainEdit = named(new TextEditor, "MainEdit");
    MainEdit->setAccessibleName(u"編集領域"_s);
    // Lets eventFilter see the editor's key presses before the editor handles them.
    MainEdit->installEventFilter(this);
    createActions();
    createMenus();
    settings_ = std::make_unique<SettingCommands>(
        ui_, this, *this, PageCommands{ActionDoAdds, ActionDoDels, ActionCheckAdd, ActionCheckDel});
    // The caret line as the status bar shows it, brought up to date first: a
    // run started before the editor's next paint must not take an older line.
    runs_ = std::make_unique<RunCommands>(
        ui_, this, *MainEdit, *this,
        [this] {
            MainEditSelectionChange(MainEdit);
            return long(CaretLineNumber);
        },
        [this](const std::vector<std::string>& used) {
            // This callback reaches history_, which is created only after runs_, so it must not be
            // called before the constructor has passed that step.
            UpdateStatusBar();
            RecordHistory(used);
        });
    history_ = std::make_unique<HistoryCommands>(ui_, this, *this);
    createToolBar();

    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* panelTop = named(new QWidget, "PanelTop");
    // Of these 145 pixels the tool bar takes its fixed 26, which leaves 119 for the framed pages
    // below it.
    panelTop->setFixedHeight(145);
    auto* topLayout = new QVBoxLayout(panelTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    topLayout->addWidget(ToolBar);
    auto* panelAdderTabs = named(new QFrame, "PanelAdderTabs");
    panelAdderTabs->setFrameShape(QFrame::Panel);
    panelAdderTabs->setFrameShadow(QFrame::Sunken);
    auto* tabsLayout = new QVBoxLayout(panelAdderTabs);
    tabsLayout->setContentsMargins(1, 1, 1, 1);
    tabsLayout->addWidget(PageControl);
    topLayout->addWidget(panelAdderTabs, 1);
    column->addWidget(panelTop);

    auto* panelFileName = named(new QWidget, "PanelOpeningFileName");
    panelFileName->setFixedHeight(18);
    auto* fileNameLayout = new QHBoxLayout(panelFileName);
    fileNameLayout->setContentsMargins(0, 0, 0, 0);
    fileNameLayout->setSpacing(0);
    auto* fileNameCaption = new QLabel(QStringLiteral(" 編集中ファイル名："));
    fileNameCaption->setFixedWidth(104);
    fileNameLayout->addWidget(fileNameCaption);
    EditOpeningFileName = named(new QLineEdit, "EditOpeningFileName");
    EditOpeningFileName->setReadOnly(true);
    EditOpeningFileName->setFrame(false);
    // Read-only, yet in the Tab order (before the editor): the caption never
    // names the file, so this is where a screen reader hears which file is open.
    EditOpeningFileName->setFocusPolicy(Qt::StrongFocus);
    // The highlight colour on the button colour; a dark scheme's highlight is
    // made light enough to read there.
    const QPalette palette = EditOpeningFileName->palette();
    const QColor highlight = palette.color(QPalette::Highlight);
    EditOpeningFileName->setStyleSheet(
        QStringLiteral("QLineEdit { background: palette(button); color: %1; border: none; }")
            .arg(schemeTextColour(palette, highlight, highlight, QPalette::Button).name()));
    fileNameCaption->setBuddy(EditOpeningFileName);
    EditOpeningFileName->setAccessibleName(u"編集中ファイル名"_s);
    fileNameLayout->addWidget(EditOpeningFileName, 1);
    column->addWidget(panelFileName);

    // The two panels above have fixed heights of 145 and 18 pixels, so whatever height the window
    // gains goes to the editor.
    column->addWidget(MainEdit, 1);
    setCentralWidget(central);
    createStatusBar();

    connect(MainEdit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->exec(MainEdit->mapToGlobal(pos)); });
    connectCaretStatus();
    connectFileCommands();
    routeCommandKeys(*this);

    // The window opens on the addition page, its controls and run command in
    // the state their boxes give, with an empty document.
    UpdateStatusBar();
    PageControl->setCurrentWidget(TabSheetAdds);
    // The handlers are called directly, with the window as sender; changePage thus gets neither
    // ActionCheckAdd nor ActionCheckDel here.
    ActionSetCtrlViewExecute(this);
    ActionPageChangeExecute(this);
    ActionNewExecute(this);
    // A missing file, a folder or an empty argument leaves the empty document.
    std::error_code notThere;
    // The overload with an error_code does not throw: a path that cannot be examined simply counts
    // as no regular file. Loading comes after ActionNewExecute, whose empty document is what
    // remains when this test fails.
    if (!argument.empty() && std::filesystem::is_regular_file(argument, notThere))
        LoadDocument(argument);

    FormCreate(this);
}

// Defined here because a unique_ptr can only destroy a complete type, and this file includes the
// headers of the classes behind settings_, runs_ and history_.
TMainForm::~TMainForm() = default;

// The window and runs_ each keep a pointer to the same dialog; setting both here keeps them from
// pointing at different ones.
void TMainForm::useProgressDialog(TProgressForm* progress)
{
    progress_ = progress;
    runs_->setProgressDialog(progress);
}

void TMainForm::useHistoryPicker(THistoryForm* picker) { history_->setPicker(picker); }

// The flag lives in the editor, and setModified writes it there too, so the window has no second
// copy that could fall out of step.
bool TMainForm::modified() const { return MainEdit->documentModified(); }

void TMainForm::setModified(bool modified) { MainEdit->setDocumentModified(modified); }

// Creates a command owned by the window. A negative picture means no icon and an empty key no
// shortcut. Without a hint the tool tip falls back to the caption, while the status tip stays
// empty. The handler is a member function that receives the new action as its sender, which lets
// several commands share one handler.
QAction* TMainForm::addCommand(const char* name, const QString& caption, const QString& hint, int picture,
                               const QKeySequence& key, void (TMainForm::*handler)(QObject*))
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    if (picture >= 0)
        action->setIcon(commandIcon(picture));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // Keys also work while the (non-modal) progress dialog has the focus;
        // a modal box or dialog still blocks them.
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    // A shortcut works only while its action is attached to a widget, so the window takes every
    // command, including those that appear in no menu or tool bar.
    addAction(action);
    wire(action, &QAction::triggered, [this, action, handler] { (this->*handler)(action); });
    return action;
}

// Must run once, before createMenus, createToolBar and the creation of settings_, all of which use
// the pointers set here.
void TMainForm::createActions()
{
    using K = QKeySequence;
    ActionAppliExit = addCommand("ActionAppliExit", u"終了(&Q)"_s, {}, -1, K(Qt::CTRL | Qt::Key_Q),
                                 &TMainForm::ActionAppliExitExecute);
    ActionNew = addCommand("ActionNew", u"新規(&N)"_s, u"編集領域を白紙にします。"_s, 0, K(Qt::CTRL | Qt::Key_N),
                           &TMainForm::ActionNewExecute);
    ActionOpen = addCommand("ActionOpen", u"開く(&O)"_s, u"ファイルを読み込みます。"_s, 1, K(Qt::CTRL | Qt::Key_O),
                            &TMainForm::ActionOpenExecute);
    ActionSave = addCommand("ActionSave", u"上書き保存(&S)"_s, u"現在のファイル名で上書き保存します。"_s, 2,
                            K(Qt::CTRL | Qt::Key_S), &TMainForm::ActionSaveExecute);
    ActionSaveAs = addCommand("ActionSaveAs", u"名前を付けて保存(&A)"_s, u"別の名前を付けて保存します。"_s, 3,
                              K(Qt::CTRL | Qt::ALT | Qt::Key_S), &TMainForm::ActionSaveAsExecute);
    ActionDoAdds = addCommand("ActionDoAdds", u"実行(&D)"_s, u"各行への追加処理を開始します。"_s, -1,
                              K(Qt::CTRL | Qt::Key_G), &TMainForm::ActionDoAddsExecute);
    ActionSetCtrlView = addCommand("ActionSetCtrlView", {}, {}, -1, {}, &TMainForm::ActionSetCtrlViewExecute);
    ActionCountMoji =
        addCommand("ActionCountMoji", u"ActionCountMoji"_s, {}, -1, {}, &TMainForm::ActionCountMojiExecute);
    // Shares Ctrl+G with ActionDoAdds. Qt treats a key held by two enabled actions in the same
    // context as ambiguous and triggers neither, so only one of the two run commands may be
    // enabled at a time.
    ActionDoDels = addCommand("ActionDoDels", u"実行(&D)"_s, u"各行からの削除処理を開始します。"_s, -1,
                              K(Qt::CTRL | Qt::Key_G), &TMainForm::ActionDoDelsExecute);
    ActionCheckOnlyNum = addCommand("ActionCheckOnlyNum", {}, {}, -1, {}, &TMainForm::ActionCheckOnlyNumExecute);
    ActionEditCut = addCommand("ActionEditCut", u"切り取り(&T)"_s, u"選択範囲を切り取ります。"_s, 4, {},
                               &TMainForm::ActionEditCutExecute);
    ActionEditCopy = addCommand("ActionEditCopy", u"コピー(&C)"_s, u"選択範囲をコピーします。"_s, 5, {},
                                &TMainForm::ActionEditCopyExecute);
    ActionEditPaste = addCommand("ActionEditPaste", u"貼り付け(&P)"_s, u"クリップボードの内容を貼り付けます。"_s, 6, {},
                                 &TMainForm::ActionEditPasteExecute);
    ActionEditUndo =
        addCommand("ActionEditUndo", u"元に戻す(&U)"_s, u"直前の編集操作（ユーザの直接入力に限る）を取り消します。"_s,
                   7, {}, &TMainForm::ActionEditUndoExecute);
    ActionEditSelectAll =
        addCommand("ActionEditSelectAll", u"すべて選択(&A)"_s, {}, -1, {}, &TMainForm::ActionEditSelectAllExecute);
    ActionPageChange = addCommand("ActionPageChange", {}, {}, -1, {}, &TMainForm::ActionPageChangeExecute);
    // Has no caption of its own; the menu supplies one through itemFollowing. This command,
    // ActionCheckDel and ActionPageChange share a handler, which passes the sender on to
    // changePage.
    ActionCheckAdd = addCommand("ActionCheckAdd", {}, u"行頭・行末へ何かを追加する処理の設定を行います。"_s, 8,
                                K(Qt::CTRL | Qt::ALT | Qt::Key_A), &TMainForm::ActionPageChangeExecute);
    ActionCheckDel = addCommand("ActionCheckDel", {}, u"行頭行末から何かを削除する設定を行います。"_s, 9,
                                K(Qt::CTRL | Qt::ALT | Qt::Key_D), &TMainForm::ActionPageChangeExecute);
    ActionKyusai = addCommand("ActionKyusai", u"オリジナルファイルの救済(&B)"_s, u"読み込み直後の状態に戻します。"_s,
                              10, K(Qt::CTRL | Qt::ALT | Qt::Key_B), &TMainForm::ActionKyusaiExecute);
    ActionInputFromHistory =
        addCommand("ActionInputFromHistory", {}, {}, -1, {}, &TMainForm::ActionInputFromHistoryExecute);
    ActionThrowEditor = addCommand("ActionThrowEditor", u"関連付けされているソフトウェアに渡す"_s,
                                   u"関連づけされているソフトウェアに渡します。"_s, 11, K(Qt::CTRL | Qt::Key_E),
                                   &TMainForm::ActionThrowEditorExecute);
    ActionVersionDialog = addCommand("ActionVersionDialog", u"バージョン情報(&V)"_s,
                                     u"バージョン情報を表示します。作者への連絡もこちらから可能です。"_s, 13, {},
                                     &TMainForm::ActionVersionDialogExecute);
    ActionOpenHelp = addCommand("ActionOpenHelp", u"ヘルプ(&H)"_s, u"説明書を開きます。"_s, 12, K(Qt::Key_F1),
                                &TMainForm::ActionOpenHelpExecute);

    // The page commands show which page is shown, as radio items and pressed buttons.
    ActionCheckAdd->setCheckable(true);
    ActionCheckDel->setCheckable(true);

    // The document's format; the reopen command's caption names the other
    // encoding (documentFormatChanged), the others show the format as marks.
    ActionReopen = addCommand("ActionReopen", u"UTF-8 で開き直す(&R)"_s, u"ファイルを UTF-8 として読み込み直します。"_s,
                              -1, {}, &TMainForm::ActionReopenExecute);
    // This command and the four after it share ActionFormatExecute, which finds the wanted change
    // by comparing Sender with each of them. A further format command needs a branch there and a
    // mark in documentFormatChanged.
    ActionCodeShiftJis = addCommand("ActionCodeShiftJis", u"Shift_JIS(&J)"_s,
                                    u"次の保存から Shift_JIS（コードページ932）で書き込みます。"_s, -1, {},
                                    &TMainForm::ActionFormatExecute);
    ActionCodeUtf8 = addCommand("ActionCodeUtf8", u"UTF-8(&U)"_s, u"次の保存から UTF-8 で書き込みます。"_s, -1, {},
                                &TMainForm::ActionFormatExecute);
    ActionCodeUtf8Bom = addCommand("ActionCodeUtf8Bom", u"UTF-8 (BOM付き)(&M)"_s,
                                   u"次の保存から、先頭に BOM を付けた UTF-8 で書き込みます。"_s, -1, {},
                                   &TMainForm::ActionFormatExecute);
    ActionBreakCrLf = addCommand("ActionBreakCrLf", u"CR+LF(&C)"_s, u"次の保存から、改行を CR+LF で書き込みます。"_s,
                                 -1, {}, &TMainForm::ActionFormatExecute);
    ActionBreakLf = addCommand("ActionBreakLf", u"LF(&L)"_s, u"次の保存から、改行を LF で書き込みます。"_s, -1, {},
                               &TMainForm::ActionFormatExecute);
    // Exclusive, as their radio items are: the mark a refused change took goes
    // back to the format kept, on the command and on its item alike.
    for (const auto& group : {std::initializer_list<QAction*>{ActionCodeShiftJis, ActionCodeUtf8, ActionCodeUtf8Bom},
                              std::initializer_list<QAction*>{ActionBreakCrLf, ActionBreakLf}}) {
        // A QActionGroup is exclusive by default. Suppose the document is Shift_JIS and the user
        // picks UTF-8: the mark moves at once. If the conversion is refused, documentFormatChanged
        // checks ActionCodeShiftJis again and the group clears UTF-8. The encodings and the line
        // breaks get separate groups, so that each keeps a mark of its own.
        auto* exclusive = new QActionGroup(this);
        for (QAction* format : group) {
            format->setCheckable(true);
            exclusive->addAction(format);
        }
    }
}

// Each item is a child of the menu that shows it and is bound to its command by itemFollowing, so
// later changes to a command's text, icon or state need no code here.
void TMainForm::createMenus()
{
    MainMenu = named(new QMenuBar(this), "MainMenu");
    setMenuBar(MainMenu);

    auto* file = named(MainMenu->addMenu(u"ファイル(&F)"_s), "File1");
    file->addAction(itemFollowing(file, "FileNew", ActionNew));
    file->addAction(itemFollowing(file, "FileOpen", ActionOpen));
    file->addAction(itemFollowing(file, "FileSave", ActionSave));
    file->addAction(itemFollowing(file, "FileSaveAs", ActionSaveAs));
    file->addAction(itemFollowing(file, "FileBack", ActionKyusai));
    file->addSeparator();
    file->addAction(itemFollowing(file, "FileReopen", ActionReopen));
    // The encoding and the line break the next save writes, each a submenu of radio items.
    const auto formatMenu = [file](const char* name, const QString& title, std::initializer_list<QAction*> commands,
                                   std::initializer_list<const char*> names) {
        auto* menu = named(file->addMenu(title), name);
        menu->menuAction()->setObjectName(QLatin1String(name));
        // The items need a group of their own: the one made in createActions holds the commands,
        // not the items that follow them.
        auto* radioItems = new QActionGroup(menu);
        // The names run in step with the commands, so there must be at least as many of them: for
        // FileBreak, ActionBreakCrLf takes FileBreakCrLf and ActionBreakLf takes FileBreakLf.
        auto itemName = names.begin();
        for (QAction* command : commands) {
            auto* item = itemFollowing(menu, *itemName++, command);
            radioItems->addAction(item);
            menu->addAction(item);
        }
    };
    formatMenu("FileCode", u"保存する文字コード(&E)"_s, {ActionCodeShiftJis, ActionCodeUtf8, ActionCodeUtf8Bom},
               {"FileCodeShiftJis", "FileCodeUtf8", "FileCodeUtf8Bom"});
    formatMenu("FileBreak", u"保存する改行(&K)"_s, {ActionBreakCrLf, ActionBreakLf}, {"FileBreakCrLf", "FileBreakLf"});
    file->addSeparator();
    file->addAction(itemFollowing(file, "FileExport", ActionThrowEditor));
    file->addSeparator();
    file->addAction(itemFollowing(file, "FileQuit", ActionAppliExit));

    auto* edit = named(MainMenu->addMenu(u"編集(&E)"_s), "Edit1");
    edit->addAction(itemFollowing(edit, "EditUndo", ActionEditUndo));
    edit->addSeparator();
    edit->addAction(itemFollowing(edit, "EditCut", ActionEditCut));
    edit->addAction(itemFollowing(edit, "EditCopy", ActionEditCopy));
    edit->addAction(itemFollowing(edit, "EditPaste", ActionEditPaste));
    edit->addSeparator();
    edit->addAction(itemFollowing(edit, "EditSelectall", ActionEditSelectAll));

    auto* work = named(MainMenu->addMenu(u"追加・削除(&W)"_s), "Work1");
    auto* radioItems = new QActionGroup(work);
    // ActionCheckAdd and ActionCheckDel have empty captions, so without the text given here these
    // two items would be blank.
    auto* workAdd = itemFollowing(work, "WorkAdd", ActionCheckAdd, u"追加する内容を指定(&A)"_s);
    auto* workDel = itemFollowing(work, "WorkDel", ActionCheckDel, u"削除する内容を指定(&D)"_s);
    radioItems->addAction(workAdd);
    radioItems->addAction(workDel);
    work->addAction(workAdd);
    work->addAction(workDel);
    work->addSeparator();
    // Both run commands are captioned 実行(&D), which would not tell them apart in one menu; the
    // items therefore carry their own captions and take only key and state from the commands.
    work->addAction(itemFollowing(work, "WorkDoAdd", ActionDoAdds, u"追加処理を実行(&G)"_s));
    work->addAction(itemFollowing(work, "WorkDoDel", ActionDoDels, u"削除処理を実行(&G)"_s));

    auto* help = named(MainMenu->addMenu(u"ヘルプ(&H)"_s), "Help1");
    help->addAction(itemFollowing(help, "HelpVer", ActionVersionDialog));
    help->addAction(itemFollowing(help, "HelpOpenHelp", ActionOpenHelp));

    // The editor's context menu. An item belongs to one menu here, so the commands of the edit
    // menu get a second set of followers, kept in step in the same way.
    PopupMenu = named(new QMenu(this), "PopupMenu");
    PopupMenu->addAction(itemFollowing(PopupMenu, "PopupUndo", ActionEditUndo));
    PopupMenu->addSeparator();
    PopupMenu->addAction(itemFollowing(PopupMenu, "PopupCut", ActionEditCut));
    PopupMenu->addAction(itemFollowing(PopupMenu, "PopupCopy", ActionEditCopy));
    PopupMenu->addAction(itemFollowing(PopupMenu, "PopupPaste", ActionEditPaste));
    PopupMenu->addSeparator();
    PopupMenu->addAction(itemFollowing(PopupMenu, "PopupSelectAll", ActionEditSelectAll));
}

void TMainForm::createToolBar()
{
    ToolBar = named(new QToolBar, "ToolBar");
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setFixedHeight(26);
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar->setContentsMargins(5, 0, 0, 0);
    // Counts separators as well as buttons, so the object names have gaps: the first five buttons
    // are ToolButton1 to ToolButton5, the separator uses up 6, and ActionEditCut becomes
    // ToolButton7. The last one, ActionOpenHelp, is ToolButton18. Inserting an entry renames the
    // buttons after it.
    int number = 0;
    auto button = [this, &number](QAction* command) {
        ToolBar->addAction(command);
        // The tool bar creates the button when the action is added, so its widget can be fetched
        // only after addAction.
        auto* widget = ToolBar->widgetForAction(command);
        widget->setObjectName(QStringLiteral("ToolButton%1").arg(++number));
        widget->setFixedSize(24, 24);
    };
    auto separator = [this, &number] {
        ToolBar->addSeparator();
        ++number;
    };
    for (QAction* a : {ActionNew, ActionOpen, ActionSave, ActionSaveAs, ActionKyusai})
        button(a);
    separator();
    for (QAction* a : {ActionEditCut, ActionEditCopy, ActionEditPaste, ActionEditUndo})
        button(a);
    separator();
    button(ActionCheckAdd);
    button(ActionCheckDel);
    // The page toggles show only pictures: screen readers name them by the page.
    ToolBar->widgetForAction(ActionCheckAdd)->setAccessibleName(u"行頭・行末へ追加"_s);
    ToolBar->widgetForAction(ActionCheckDel)->setAccessibleName(u"行頭・行末から削除"_s);
    separator();
    button(ActionThrowEditor);
    separator();
    button(ActionVersionDialog);
    button(ActionOpenHelp);
}

void TMainForm::FormCreate(QObject*)
{
    // Dropped files are taken by the window (setAcceptDrops) and by the editor.
}

void TMainForm::FormShow(QObject*) { EditAddLeft->setFocus(Qt::OtherFocusReason); }

// A spontaneous show event comes from the window system, for instance when a minimized window is
// restored. Skipping it leaves the focus where the user had it; a show made by the program puts it
// in EditAddLeft.
void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        runGuarded(ui_, this, [this] { FormShow(this); });
}

bool TMainForm::FormCloseQuery() { return QuerySaveChanges(); }

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A run owns the text until it ends.
    if (runInProgress())
        return event->ignore();
    // Starts as false and changes only when FormCloseQuery returns, so a question that ends early
    // for another reason keeps the window and its text.
    bool mayClose = false;
    runGuarded(ui_, this, [&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

// Leaves through close(), so the command meets the same checks in closeEvent as the window's own
// close button.
void TMainForm::ActionAppliExitExecute(QObject*) { close(); }

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Tab belongs to the text, where it inserts a tab: Ctrl+Tab and
    // Ctrl+Shift+Tab move the focus on and back, as in Qt's own text editors.
    if (watched == MainEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag says only where a key sits, so it is dropped before the modifiers are
        // compared.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        // Shift+Tab usually arrives as Key_Backtab, not as Key_Tab with Shift, so both codes are
        // accepted.
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Apart from Shift, Ctrl must be the only modifier: Ctrl+Alt+Tab and a plain Tab fall
        // through to the editor.
        if (tab && (modifiers & ~Qt::ShiftModifier) == Qt::ControlModifier) {
            // True moves the focus forward: Ctrl+Tab gives true, while Ctrl+Shift+Tab gives false
            // under either key code. Returning true afterwards stops the event, so the editor
            // inserts no tab.
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Handlers of the subsystems ------------------------------------------------

void TMainForm::ActionSetCtrlViewExecute(QObject*) { settings_->showControlStates(); }
void TMainForm::ActionCountMojiExecute(QObject* Sender) { settings_->countField(Sender); }
void TMainForm::ActionCheckOnlyNumExecute(QObject* Sender) { settings_->checkCountField(Sender); }
// Reached from three commands and, at start-up, from the constructor; the sender is passed on
// unchanged.
void TMainForm::ActionPageChangeExecute(QObject* Sender) { settings_->changePage(Sender); }

void TMainForm::ActionDoAddsExecute(QObject*) { runs_->ActionDoAddsExecute(); }
void TMainForm::ActionDoDelsExecute(QObject*) { runs_->ActionDoDelsExecute(); }
// closeEvent and ActionFormatExecute ask this before they act, so that neither closes the window
// nor changes the format under a run. It needs runs_, which the constructor creates after the
// menus.
bool TMainForm::runInProgress() const { return runs_->inProgress(); }

bool TMainForm::HistoryContains(const std::string& text) const { return history_->contains(text); }
// Called by the callback given to runs_, with the texts that run used.
void TMainForm::RecordHistory(const std::vector<std::string>& used) { history_->record(used); }
void TMainForm::ActionInputFromHistoryExecute(QObject* Sender) { history_->inputFrom(Sender); }

}  // namespace hemlet
