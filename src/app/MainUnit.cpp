#include "app/WidgetHelpers.h"
#include "app/MainUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Icons.h"
#include "app/TextEditor.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

namespace {

// A menu item bound to a command: it follows the command's caption (unless it
// has its own), picture, key, enabled, visible and checked state, and runs it.
// The key is only displayed here; the command itself owns it.
QAction* boundItem(QObject* parent, const char* name, QAction* command, const QString& caption = QString())
{
    auto* item = new QAction(parent);
    item->setObjectName(QLatin1String(name));
    item->setCheckable(command->isCheckable());
    auto sync = [item, command, caption] {
        QString text = caption.isEmpty() ? command->text() : caption;
        if (!command->shortcut().isEmpty())
            text += QLatin1Char('\t') + command->shortcut().toString(QKeySequence::NativeText);
        item->setText(text);
        item->setIcon(command->icon());
        item->setToolTip(command->toolTip());
        item->setStatusTip(command->statusTip());
        item->setEnabled(command->isEnabled());
        item->setVisible(command->isVisible());
        item->setChecked(command->isChecked());
    };
    sync();
    QObject::connect(command, &QAction::changed, item, sync);
    QObject::connect(command, &QAction::toggled, item, sync);
    QObject::connect(item, &QAction::triggered, command, [command] { command->trigger(); });
    return item;
}

// A push button bound to a command, as the run buttons are.
void bindButton(QPushButton* button, QAction* command)
{
    auto sync = [button, command] {
        button->setEnabled(command->isEnabled());
        button->setVisible(command->isVisible());
        button->setToolTip(command->toolTip());
    };
    sync();
    QObject::connect(command, &QAction::changed, button, sync);
    QObject::connect(button, &QPushButton::clicked, command, [command] { command->trigger(); });
}

QFrame* separatorLine(QFrame::Shape shape)
{
    auto* line = new QFrame;
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* byteCounter(const char* name)
{
    auto* label = named(new QLabel(QStringLiteral("0")), name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(28);
    return label;
}

QLabel* unitLabel(const char* name)
{
    auto* label = named(new QLabel(QStringLiteral("文字")), name);
    label->setFont(interfaceFont(10));
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

QWidget* counterColumn(QLabel* counter, QLabel* unit)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(counter);
    layout->addWidget(unit);
    return column;
}

QWidget* row(const char* name)
{
    auto* widget = named(new QWidget, name);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    return widget;
}

// The sunken frame of a page's target range: its three buttons form one group.
QFrame* rangeGroup(const char* frameName, QRadioButton*& all, const char* allName, QRadioButton*& toEnd,
                   const char* toEndName, QRadioButton*& toTop, const char* toTopName)
{
    auto* frame = named(new QFrame, frameName);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(4, 1, 4, 1);
    all = named(new QRadioButton(u"全体"_s), allName);
    toEnd = named(new QRadioButton(u"現在行以降"_s), toEndName);
    toTop = named(new QRadioButton(u"現在行まで"_s), toTopName);
    all->setChecked(true);
    all->setToolTip(u"カーソル位置に関係なく最初から最後までを対象とします。"_s);
    toEnd->setToolTip(u"カーソルのある行から開始して、ファイルの最後までを対象とします。"_s);
    toTop->setToolTip(u"1行目からカーソルのある行までを対象とします。"_s);
    for (auto* rb : {all, toEnd, toTop})
        layout->addWidget(rb);
    return frame;
}

// A setting page: its rows on the left, and on the right a column 102 pixels
// wide with the page's run button near its foot.
QWidget* settingPage(const char* name, QWidget* body, const char* columnName, QPushButton* runButton)
{
    auto* page = named(new QWidget, name);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    auto* column = named(new QWidget, columnName);
    column->setFixedWidth(102);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->addStretch(1);
    runButton->setFixedSize(75, 25);
    columnLayout->addWidget(runButton, 0, Qt::AlignHCenter);
    pageLayout->addWidget(body, 1);
    pageLayout->addWidget(separatorLine(QFrame::VLine));
    pageLayout->addWidget(column);
    return page;
}

}  // namespace

TMainForm::TMainForm(Ui& ui, const QString& argument) : ui_(ui)
{
    // 1. The window and all its components.
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Hemlet"));
    setFont(interfaceFont());
    resize(696, 480);
    setAcceptDrops(true);

    MainEdit = named(new TextEditor, "MainEdit");
    createActions();
    createMenus();
    createPages();
    createToolBar();

    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* panelTop = named(new QWidget, "PanelTop");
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
    EditOpeningFileName->setFocusPolicy(Qt::ClickFocus);
    EditOpeningFileName->setStyleSheet(
        QStringLiteral("QLineEdit { background: palette(button); color: palette(highlight); border: none; }"));
    fileNameLayout->addWidget(EditOpeningFileName, 1);
    column->addWidget(panelFileName);

    column->addWidget(MainEdit, 1);
    setCentralWidget(central);
    createStatusBar();

    connect(MainEdit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->exec(MainEdit->mapToGlobal(pos)); });
    connectCaretStatus();
    connectSettingsPanel();
    connectFileCommands();
    connectHistory();

    // 2. The save dialog shares the open dialog's filters (both are built from one list).
    // 3.
    UpdateStatusBar();
    // 4.
    PageControl->setCurrentWidget(TabSheetAdds);
    // 5.
    ActionSetCtrlViewExecute(this);
    // 6.
    ActionPageChangeExecute(this);
    // 7.
    cbWithoutAlreadyAdded->setToolTip(QStringLiteral(
        "追加しようとしている文字列が既に存在する行へは、追加しないようにします。\n\n"
        "※行頭に追加する文字が『行頭に存在』する場合、行末に追加する文字が\n"
        "『行末に存在』する場合のみ該当します。\n"
        "※例えば、行頭に追加する文字が、行頭以外の場所にある場合は、除外の\n"
        "対象にはなりません。"));
    // 8.
    ActionNewExecute(this);
    // 9. A missing file, a folder or an empty argument leaves the empty document.
    if (!argument.isEmpty() && QFileInfo(argument).isFile())
        LoadDocument(argument);

    FormCreate(this);
}

TMainForm::~TMainForm() = default;

bool TMainForm::modified() const
{
    return MainEdit->documentModified();
}

void TMainForm::setModified(bool modified)
{
    MainEdit->setDocumentModified(modified);
}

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
    addAction(action);
    wire(action, &QAction::triggered, [this, action, handler] { (this->*handler)(action); });
    return action;
}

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
    ActionCountMoji = addCommand("ActionCountMoji", u"ActionCountMoji"_s, {}, -1, {}, &TMainForm::ActionCountMojiExecute);
    ActionDoDels = addCommand("ActionDoDels", u"実行(&D)"_s, u"各行からの削除処理を開始します。"_s, -1,
                              K(Qt::CTRL | Qt::Key_G), &TMainForm::ActionDoDelsExecute);
    ActionCheckOnlyNum = addCommand("ActionCheckOnlyNum", {}, {}, -1, {}, &TMainForm::ActionCheckOnlyNumExecute);
    ActionEditCut = addCommand("ActionEditCut", u"切り取り(&T)"_s, u"選択範囲を切り取ります。"_s, 4, {},
                               &TMainForm::ActionEditCutExecute);
    ActionEditCopy = addCommand("ActionEditCopy", u"コピー(&C)"_s, u"選択範囲をコピーします。"_s, 5, {},
                                &TMainForm::ActionEditCopyExecute);
    ActionEditPaste = addCommand("ActionEditPaste", u"貼り付け(&P)"_s, u"クリップボードの内容を貼り付けます。"_s, 6,
                                 {}, &TMainForm::ActionEditPasteExecute);
    ActionEditUndo = addCommand("ActionEditUndo", u"元に戻す(&U)"_s,
                                u"直前の編集操作（ユーザの直接入力に限る）を取り消します。"_s, 7, {},
                                &TMainForm::ActionEditUndoExecute);
    ActionEditSelectAll = addCommand("ActionEditSelectAll", u"すべて選択(&A)"_s, {}, -1, {},
                                     &TMainForm::ActionEditSelectAllExecute);
    ActionPageChange = addCommand("ActionPageChange", {}, {}, -1, {}, &TMainForm::ActionPageChangeExecute);
    ActionCheckAdd = addCommand("ActionCheckAdd", {}, u"行頭・行末へ何かを追加する処理の設定を行います。"_s, 8,
                                K(Qt::CTRL | Qt::ALT | Qt::Key_A), &TMainForm::ActionPageChangeExecute);
    ActionCheckDel = addCommand("ActionCheckDel", {}, u"行頭行末から何かを削除する設定を行います。"_s, 9,
                                K(Qt::CTRL | Qt::ALT | Qt::Key_D), &TMainForm::ActionPageChangeExecute);
    ActionKyusai = addCommand("ActionKyusai", u"オリジナルファイルの救済(&B)"_s, u"読み込み直後の状態に戻します。"_s,
                              10, K(Qt::CTRL | Qt::ALT | Qt::Key_B), &TMainForm::ActionKyusaiExecute);
    ActionInputFromHistory = addCommand("ActionInputFromHistory", {}, {}, -1, {},
                                        &TMainForm::ActionInputFromHistoryExecute);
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
}

void TMainForm::createMenus()
{
    MainMenu = named(new QMenuBar(this), "MainMenu");
    setMenuBar(MainMenu);

    auto* file = named(MainMenu->addMenu(u"ファイル(&F)"_s), "File1");
    file->addAction(boundItem(file, "FileNew", ActionNew));
    file->addAction(boundItem(file, "FileOpen", ActionOpen));
    file->addAction(boundItem(file, "FileSave", ActionSave));
    file->addAction(boundItem(file, "FileSaveAs", ActionSaveAs));
    file->addAction(boundItem(file, "FileBack", ActionKyusai));
    file->addSeparator();
    file->addAction(boundItem(file, "FileExport", ActionThrowEditor));
    file->addSeparator();
    file->addAction(boundItem(file, "FileQuit", ActionAppliExit));

    auto* edit = named(MainMenu->addMenu(u"編集(&E)"_s), "Edit1");
    edit->addAction(boundItem(edit, "EditUndo", ActionEditUndo));
    edit->addSeparator();
    edit->addAction(boundItem(edit, "EditCut", ActionEditCut));
    edit->addAction(boundItem(edit, "EditCopy", ActionEditCopy));
    edit->addAction(boundItem(edit, "EditPaste", ActionEditPaste));
    edit->addSeparator();
    edit->addAction(boundItem(edit, "EditSelectall", ActionEditSelectAll));

    auto* work = named(MainMenu->addMenu(u"追加・削除(&W)"_s), "Work1");
    auto* radioItems = new QActionGroup(work);
    auto* workAdd = boundItem(work, "WorkAdd", ActionCheckAdd, u"追加する内容を指定(&A)"_s);
    auto* workDel = boundItem(work, "WorkDel", ActionCheckDel, u"削除する内容を指定(&D)"_s);
    radioItems->addAction(workAdd);
    radioItems->addAction(workDel);
    work->addAction(workAdd);
    work->addAction(workDel);
    work->addSeparator();
    work->addAction(boundItem(work, "WorkDoAdd", ActionDoAdds, u"追加処理を実行(&G)"_s));
    work->addAction(boundItem(work, "WorkDoDel", ActionDoDels, u"削除処理を実行(&G)"_s));

    auto* help = named(MainMenu->addMenu(u"ヘルプ(&H)"_s), "Help1");
    help->addAction(boundItem(help, "HelpVer", ActionVersionDialog));
    help->addAction(boundItem(help, "HelpOpenHelp", ActionOpenHelp));

    PopupMenu = named(new QMenu(this), "PopupMenu");
    PopupMenu->addAction(boundItem(PopupMenu, "PopupUndo", ActionEditUndo));
    PopupMenu->addSeparator();
    PopupMenu->addAction(boundItem(PopupMenu, "PopupCut", ActionEditCut));
    PopupMenu->addAction(boundItem(PopupMenu, "PopupCopy", ActionEditCopy));
    PopupMenu->addAction(boundItem(PopupMenu, "PopupPaste", ActionEditPaste));
    PopupMenu->addSeparator();
    PopupMenu->addAction(boundItem(PopupMenu, "PopupSelectAll", ActionEditSelectAll));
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
    int number = 0;
    auto button = [this, &number](QAction* command) {
        ToolBar->addAction(command);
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
    separator();
    button(ActionThrowEditor);
    separator();
    button(ActionVersionDialog);
    button(ActionOpenHelp);
}

void TMainForm::createPages()
{
    PageControl = named(new QTabWidget, "PageControl");
    TabSheetAdds = createAdditionPage();
    TabSheetDels = createDeletionPage();
    PageControl->addTab(TabSheetAdds, u"行頭・行末へ追加"_s);
    PageControl->addTab(TabSheetDels, u"行頭・行末から削除"_s);
}

QWidget* TMainForm::createAdditionPage()
{
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    auto sideRow = [&](const char* rowName, QWidget*& panel, QCheckBox*& box, const char* boxName,
                       const QString& caption, QLabel*& label1, const char* label1Name, QLineEdit*& edit,
                       const char* editName, QLabel*& counter, const char* counterName, QLabel*& label2,
                       const char* label2Name, QPushButton*& history, const char* historyName,
                       const QString& historyCaption) {
        panel = row(rowName);
        auto* layout = static_cast<QHBoxLayout*>(panel->layout());
        box = named(new QCheckBox(caption), boxName);
        box->setChecked(true);
        box->setMinimumWidth(110);
        label1 = named(new QLabel(u"追加文字列："_s), label1Name);
        edit = named(new QLineEdit, editName);
        counter = byteCounter(counterName);
        label2 = unitLabel(label2Name);
        history = named(new QPushButton(historyCaption), historyName);
        history->setToolTip(u"履歴から入力"_s);
        history->setFixedWidth(60);
        layout->addWidget(box);
        layout->addWidget(label1);
        layout->addWidget(edit, 1);
        layout->addWidget(counterColumn(counter, label2));
        layout->addWidget(history);
        rows->addWidget(panel);
        rows->addWidget(separatorLine(QFrame::HLine));
    };
    sideRow("PanelAdderSetsLeft", PanelAdderSetsLeft, cbAddLeft, "cbAddLeft", u"行頭へ追加(&L)"_s, AddLeftLabel1,
            "AddLeftLabel1", EditAddLeft, "EditAddLeft", LabelAddLeftBytes, "LabelAddLeftBytes", AddLeftLabel2,
            "AddLeftLabel2", BtnHistory1, "BtnHistory1", u"履歴(&1)"_s);
    sideRow("PanelAdderSetsRight", PanelAdderSetsRight, cbAddRight, "cbAddRight", u"行末へ追加(&R)"_s,
            AddRightLabel1, "AddRightLabel1", EditAddRight, "EditAddRight", LabelAddRightBytes,
            "LabelAddRightBytes", AddRightLabel2, "AddRightLabel2", BtnHistory2, "BtnHistory2", u"履歴(&2)"_s);

    PanelAdderSetsOptions = row("PanelAdderSetsOptions");
    auto* options = static_cast<QHBoxLayout*>(PanelAdderSetsOptions->layout());
    Label3 = named(new QLabel(u"対象(&A)："_s), "Label3");
    PanelAddArea = rangeGroup("PanelAddArea", rbAddAll, "rbAddAll", rbAddToEnd, "rbAddToEnd", rbAddToTop, "rbAddToTop");
    Label3->setBuddy(rbAddAll);
    Label1 = named(new QLabel(u"除外："_s), "Label1");
    cbAddWithoutEmpty = named(new QCheckBox(u"空行(&E)"_s), "cbAddWithoutEmpty");
    cbAddWithoutEmpty->setToolTip(u"1文字も存在しない行には追加しないようにします。"_s);
    cbWithoutAlreadyAdded = named(new QCheckBox(u"指定文字列が既にある行(&R)"_s), "cbWithoutAlreadyAdded");
    options->addWidget(Label3);
    options->addWidget(PanelAddArea);
    options->addSpacing(12);
    options->addWidget(Label1);
    options->addWidget(cbAddWithoutEmpty);
    options->addWidget(cbWithoutAlreadyAdded);
    options->addStretch(1);
    rows->addWidget(PanelAdderSetsOptions);
    rows->addStretch(1);

    BtnDoAdd = named(new QPushButton(u"実行(&D)"_s), "BtnDoAdd");
    bindButton(BtnDoAdd, ActionDoAdds);
    return settingPage("TabSheetAdds", body, "PanelAdderSetsCtrls", BtnDoAdd);
}

QWidget* TMainForm::createDeletionPage()
{
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    struct Side {
        const char* row; const char* box; QString caption;
        const char* space; const char* num; const char* numEdit; const char* numUnit;
        const char* str; const char* strEdit; const char* counter; const char* unit; const char* history;
        QString historyCaption; QString spaceHint; QString numHint; QString strHint;
    };
    auto sideRow = [&](const Side& s, QWidget*& panel, QCheckBox*& box, QRadioButton*& space, QRadioButton*& num,
                       QLineEdit*& numEdit, QLabel*& numUnit, QRadioButton*& str, QLineEdit*& strEdit,
                       QLabel*& counter, QLabel*& unit, QPushButton*& history) {
        panel = row(s.row);
        auto* layout = static_cast<QHBoxLayout*>(panel->layout());
        box = named(new QCheckBox(s.caption), s.box);
        box->setMinimumWidth(110);
        space = named(new QRadioButton(u"空白文字"_s), s.space);
        space->setChecked(true);
        space->setToolTip(s.spaceHint);
        num = named(new QRadioButton(u"指定文字数："_s), s.num);
        num->setToolTip(s.numHint);
        numEdit = named(new QLineEdit, s.numEdit);
        numEdit->setFixedWidth(36);
        numEdit->setToolTip(u"（※文字数は半角を基準に考えるので注意）"_s);
        numUnit = named(new QLabel(u"文字"_s), s.numUnit);
        str = named(new QRadioButton(u"該当文字："_s), s.str);
        str->setToolTip(s.strHint);
        strEdit = named(new QLineEdit, s.strEdit);
        counter = byteCounter(s.counter);
        unit = unitLabel(s.unit);
        history = named(new QPushButton(s.historyCaption), s.history);
        history->setToolTip(u"履歴から入力"_s);
        history->setFixedWidth(60);
        layout->addWidget(box);
        layout->addWidget(space);
        layout->addWidget(num);
        layout->addWidget(numEdit);
        layout->addWidget(numUnit);
        layout->addWidget(str);
        layout->addWidget(strEdit, 1);
        layout->addWidget(counterColumn(counter, unit));
        layout->addWidget(history);
        rows->addWidget(panel);
        rows->addWidget(separatorLine(QFrame::HLine));
    };
    sideRow({"PanelDelerSetsLeft", "cbDelLeft", u"行頭から削除(&L)"_s, "rbDelSpaceLeft", "rbDelNumLeft",
             "EditDelNumLeft", "DelLeftLabel1", "rbDelStringLeft", "EditDelStringLeft", "LabelDelLeftBytes",
             "DelLeftLabel2", "BtnHistory3", u"履歴(&1)"_s, u"行頭にある半角スペースやタブを削除します。（全角は対象外）"_s,
             u"行頭から指定バイト数を切り捨てます。"_s, u"行頭に該当文字が存在したら、その文字を削除します。"_s},
            PanelDelerSetsLeft, cbDelLeft, rbDelSpaceLeft, rbDelNumLeft, EditDelNumLeft, DelLeftLabel1,
            rbDelStringLeft, EditDelStringLeft, LabelDelLeftBytes, DelLeftLabel2, BtnHistory3);
    sideRow({"PanelDelerSetsRight", "cbDelRight", u"行末から削除(&R)"_s, "rbDelSpaceRight", "rbDelNumRight",
             "EditDelNumRight", "DelRightLabel1", "rbDelStringRight", "EditDelStringRight", "LabelDelRightBytes",
             "DelRightLabel2", "BtnHistory4", u"履歴(&2)"_s, u"行末にある半角スペースやタブを削除します。（全角は対象外）"_s,
             u"行末から指定バイト数を切り捨てます。"_s, u"行末に該当文字が存在したら、その文字を削除します。"_s},
            PanelDelerSetsRight, cbDelRight, rbDelSpaceRight, rbDelNumRight, EditDelNumRight, DelRightLabel1,
            rbDelStringRight, EditDelStringRight, LabelDelRightBytes, DelRightLabel2, BtnHistory4);

    Panel4 = row("Panel4");
    auto* options = static_cast<QHBoxLayout*>(Panel4->layout());
    cbDelEmptyLine = named(new QCheckBox(u"空行を削除(&E)"_s), "cbDelEmptyLine");
    Label9 = named(new QLabel(u"対象(&A)："_s), "Label9");
    PanelDelArea = rangeGroup("PanelDelArea", rbDelAll, "rbDelAll", rbDelToEnd, "rbDelToEnd", rbDelToTop, "rbDelToTop");
    Label9->setBuddy(rbDelAll);
    options->addWidget(cbDelEmptyLine);
    options->addWidget(separatorLine(QFrame::VLine));
    options->addWidget(Label9);
    options->addWidget(PanelDelArea);
    options->addStretch(1);
    rows->addWidget(Panel4);
    rows->addStretch(1);

    BtnDoDel = named(new QPushButton(u"実行(&D)"_s), "BtnDoDel");
    bindButton(BtnDoDel, ActionDoDels);
    return settingPage("TabSheetDels", body, "PanelDelerSetsCtrls", BtnDoDel);
}

void TMainForm::createStatusBar()
{
    auto* bar = named(statusBar(), "StatusBar");
    bar->setFixedHeight(19);
    bar->setSizeGripEnabled(true);
    const struct { int width; Qt::Alignment align; const char* text; } panels[] = {
        {100, Qt::AlignRight | Qt::AlignVCenter, "行桁"},
        {140, Qt::AlignRight | Qt::AlignVCenter, "全行桁"},
        {50, Qt::AlignLeft | Qt::AlignVCenter, ""},
    };
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromUtf8(panels[i].text));
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        label->setFixedWidth(panels[i].width);
        label->setAlignment(panels[i].align);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addWidget(label);
        StatusPanels[i] = label;
    }
}

void TMainForm::FormCreate(QObject*)
{
    // Dropped files are taken by the window (setAcceptDrops) and by the editor.
}

void TMainForm::FormShow(QObject*)
{
    EditAddLeft->setFocus(Qt::OtherFocusReason);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        runGuarded(ui_, this, [this] { FormShow(this); });
}

bool TMainForm::FormCloseQuery()
{
    return QuerySaveChanges();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A run owns the text until it ends.
    if (runInProgress_)
        return event->ignore();
    bool mayClose = false;
    runGuarded(ui_, this, [&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

void TMainForm::ActionAppliExitExecute(QObject*)
{
    close();
}

}  // namespace hemlet
