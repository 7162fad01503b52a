#include "common/gui/WidgetHelpers.h"
#include "history/gui/HistoryUnit.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

#include "common/gui/ErrorBox.h"
#include "common/gui/OneLineField.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kDesignedWidth = 429;
constexpr int kDesignedHeight = 208;
// At least this high; a taller font gets rows that hold its descenders.
constexpr int kItemHeight = 12;

QFrame* panel(const char* name, QFrame::Shadow shadow)
{
    auto* frame = named(new QFrame, name);
    frame->setFrameShape(shadow == QFrame::Plain ? QFrame::NoFrame : QFrame::Panel);
    frame->setFrameShadow(shadow);
    frame->setLineWidth(1);
    return frame;
}

// A menu item that runs a command, showing its caption and key (the key stays
// the command's); it does not follow the command's state.
QAction* addItemRunning(QMenu* menu, const char* name, QAction* command, const QString& caption = QString())
{
    auto* item = new QAction(caption.isEmpty() ? command->text() : caption, menu);
    item->setObjectName(QLatin1String(name));
    item->setShortcut(command->shortcut());
    // Only shown here: the command owns the key.
    item->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(item, &QAction::triggered, command, [command] { command->trigger(); });
    menu->addAction(item);
    return item;
}

// A button showing its command's caption and hint, running it when clicked.
void makeButtonRunCommand(QPushButton* button, QAction* command)
{
    button->setText(command->text());
    button->setToolTip(command->toolTip());
    QObject::connect(button, &QPushButton::clicked, command, [command] { command->trigger(); });
}

// The picture of "入力": an arrow going down into a field.
QIcon inputIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 10.5, 13, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 140, 50));
    p.drawPolygon(QPolygonF(
        {QPointF(6, 1), QPointF(10, 1), QPointF(10, 5), QPointF(13, 5), QPointF(8, 10), QPointF(3, 5), QPointF(6, 5)}));
    return QIcon(pixmap);
}

// Rows 12 pixels high, or the font's height where that is more ("gjpqy"
// keep their descenders).
class FixedHeightItems : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A pixel above and below: the style's text rectangle is that much smaller than the row.
        return {QStyledItemDelegate::sizeHint(option, index).width(),
                std::max(kItemHeight, option.fontMetrics.height() + 2)};
    }
};

// The keys that pick, Enter first so that the menu shows "Enter" (Qt names
// the main keyboard's key "Return"); both keys work.
QList<QKeySequence> pickKeys(Qt::KeyboardModifiers modifiers)
{
    return {QKeySequence(modifiers | Qt::Key_Enter), QKeySequence(modifiers | Qt::Key_Return)};
}

}  // namespace

THistoryForm::THistoryForm(Ui& ui, HistoryModel& model, QWidget* parent) : QDialog(parent), ui_(ui), model_(&model)
{
    setObjectName(u"HistoryForm"_s);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(u"履歴から入力"_s);
    setFont(interfaceFont(12));
    createActions();
    createControls();
    createMenus();
    resize(kDesignedWidth, kDesignedHeight);

    PanelTop->setToolTip(
        u"履歴リストから、使いたい項目を選択して下さい。\n"
        u"中止する場合は、ESC, Ctrl+Q, 中止ボタンで閉じられます。"_s);
}

QAction* THistoryForm::addCommand(const char* name, const QString& caption, const QString& hint,
                                  const QKeySequence& key, void (THistoryForm::*handler)(QObject*))
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setShortcut(key);
    // Anywhere in the dialog.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    wire(ui_, this, action, &QAction::triggered, [this, action, handler] { (this->*handler)(action); });
    return action;
}

void THistoryForm::createActions()
{
    using K = QKeySequence;
    ActionDeleteItem = addCommand("ActionDeleteItem", u"削除"_s, u"選択中の項目を履歴から削除します。"_s,
                                  K(Qt::CTRL | Qt::Key_D), &THistoryForm::ActionDeleteItemExecute);
    ActionDeleteAll = addCommand("ActionDeleteAll", u"全削除"_s, u"すべての履歴を削除します。"_s,
                                 K(Qt::CTRL | Qt::ALT | Qt::Key_D), &THistoryForm::ActionDeleteAllExecute);
    ActionCloseDialog = addCommand("ActionCloseDialog", {}, u"閉じる"_s, K(Qt::CTRL | Qt::Key_Q),
                                   &THistoryForm::ActionCloseDialogExecute);
    ActionListToUp = addCommand("ActionListToUp", u"上へ"_s, u"選択中の項目を1つ上に上げます。"_s,
                                K(Qt::CTRL | Qt::Key_Up), &THistoryForm::ActionListToUpExecute);
    ActionListToBottom = addCommand("ActionListToBottom", u"下へ"_s, u"選択中の項目を1つ下に下げます。"_s,
                                    K(Qt::CTRL | Qt::Key_Down), &THistoryForm::ActionListToBottomExecute);
}

void THistoryForm::createControls()
{
    // The black background shows as a one-pixel edge around the content panel.
    const QColor face = palette().color(QPalette::Window);
    setAutoFillBackground(true);
    QPalette edge = palette();
    edge.setColor(QPalette::Window, Qt::black);
    setPalette(edge);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    MainPanel = named(new QWidget, "MainPanel");
    MainPanel->setAutoFillBackground(true);
    QPalette panelPalette;
    panelPalette.setColor(QPalette::Window, face);
    MainPanel->setPalette(panelPalette);
    outer->addWidget(MainPanel);
    auto* column = new QVBoxLayout(MainPanel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Title strip: the caption centred, "×" at its right end.
    PanelTop = panel("PanelTop", QFrame::Raised);
    PanelTop->setFixedHeight(20);
    PanelTop->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* top = new QGridLayout(PanelTop);
    // "×" 3 pixels from the strip's outer edge, its bevel included.
    top->setContentsMargins(0, 0, 2, 0);
    auto* caption = named(new QLabel(u"履歴から入力"_s), "PanelTopCaption");
    caption->setAlignment(Qt::AlignCenter);
    top->addWidget(caption, 0, 0);
    SpeedButton1 = named(new QToolButton, "SpeedButton1");
    SpeedButton1->setText(u"×"_s);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setFixedSize(16, 16);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setToolTip(ActionCloseDialog->toolTip());
    connect(SpeedButton1, &QToolButton::clicked, ActionCloseDialog, [this] { ActionCloseDialog->trigger(); });
    top->addWidget(SpeedButton1, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(PanelTop);

    // The list and the side bar.
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    ListBox = named(new QListView, "ListBox");
    ListBox->setModel(model_);
    ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox->setUniformItemSizes(true);
    ListBox->setItemDelegate(new FixedHeightItems(ListBox));
    ListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    ListBox->installEventFilter(this);
    ListBox->viewport()->installEventFilter(this);
    // Named for screen readers as the title strip's hint calls it.
    ListBox->setAccessibleName(u"履歴リスト"_s);
    middle->addWidget(ListBox, 1);

    PanelCtrl = panel("PanelCtrl", QFrame::Sunken);
    PanelCtrl->setFixedWidth(51);
    const QFont small = interfaceFont(11);
    const struct {
        QPushButton*& button;
        const char* name;
        QAction* command;
        int top;
        int height;
    } sideButtons[] = {
        {BtnDelete, "BtnDelete", ActionDeleteItem, 4, 22},
        {BtnClear, "BtnClear", ActionDeleteAll, 28, 22},
        {BtnToUp, "BtnToUp", ActionListToUp, 60, 20},
        {BtnToBottom, "BtnToBottom", ActionListToBottom, 80, 20},
    };
    for (const auto& b : sideButtons) {
        b.button = named(new QPushButton(PanelCtrl), b.name);
        b.button->setFont(small);
        b.button->setGeometry(4, b.top, 42, b.height);
        makeButtonRunCommand(b.button, b.command);
    }
    middle->addWidget(PanelCtrl);
    column->addLayout(middle, 1);

    // The edit line and the two buttons that end the dialog.
    PanelEdit = panel("PanelEdit", QFrame::Plain);
    PanelEdit->setFixedHeight(30);
    auto* bottom = new QHBoxLayout(PanelEdit);
    bottom->setContentsMargins(0, 0, 2, 0);
    bottom->setSpacing(0);
    auto* editCaption = named(new QLabel(u" 編集："_s), "PanelEditCaption");
    editCaption->setFixedWidth(32);
    bottom->addWidget(editCaption);
    EditInput = named(new QLineEdit, "EditInput");
    // An entry of any length is picked whole (Qt's default cuts at 32,767).
    EditInput->setMaxLength(INT_MAX);
    holdOneLine(EditInput);
    EditInput->setFixedHeight(20);
    EditInput->setAccessibleName(u"編集"_s);  // the caption in front, without its blank and colon
    editCaption->setBuddy(EditInput);
    bottom->addWidget(EditInput, 1);
    bottom->addSpacing(7);
    PanelBtn = panel("PanelBtn", QFrame::Sunken);
    PanelBtn->setFixedSize(121, 26);
    BtnInput = named(new QPushButton(inputIcon(), u"入力"_s, PanelBtn), "BtnInput");
    BtnInput->setGeometry(1, 1, 60, 24);
    BtnInput->setToolTip(u"履歴から編集した文字列を代入します。 (Enter)"_s);
    BtnInput->setDefault(true);
    connect(BtnInput, &QPushButton::clicked, this, &QDialog::accept);
    BtnCancel =
        named(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), u"中止"_s, PanelBtn), "BtnCancel");
    BtnCancel->setGeometry(60, 1, 60, 24);
    BtnCancel->setToolTip(u"履歴からの入力をやめます。 (ESC)"_s);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(PanelBtn);
    column->addWidget(PanelEdit);

    setTabOrder(ListBox, EditInput);
    setTabOrder(EditInput, BtnInput);
    setTabOrder(BtnInput, BtnCancel);
    setTabOrder(BtnCancel, BtnDelete);
    setTabOrder(BtnDelete, BtnClear);
    setTabOrder(BtnClear, BtnToUp);
    setTabOrder(BtnToUp, BtnToBottom);
}

void THistoryForm::createMenus()
{
    PopupMenuHist = named(new QMenu(this), "PopupMenuHist");
    HistMenuSelect = named(new QAction(u"この項目を選択(&S)"_s, PopupMenuHist), "HistMenuSelect");
    // Its key works while the list has the focus (then it is Enter).
    HistMenuSelect->setShortcutContext(Qt::WidgetShortcut);
    HistMenuSelect->setShortcuts(pickKeys(Qt::ControlModifier));
    ListBox->addAction(HistMenuSelect);
    wire(ui_, this, HistMenuSelect, &QAction::triggered, [this] { ListBoxDblClick(HistMenuSelect); });
    PopupMenuHist->addAction(HistMenuSelect);
    PopupMenuHist->addSeparator();
    HistMenuUp = addItemRunning(PopupMenuHist, "HistMenuUp", ActionListToUp);
    HistMenuDown = addItemRunning(PopupMenuHist, "HistMenuDown", ActionListToBottom);
    PopupMenuHist->addSeparator();
    HistMenuDelete = addItemRunning(PopupMenuHist, "HistMenuDelete", ActionDeleteItem);
    HistMenuClear = addItemRunning(PopupMenuHist, "HistMenuClear", ActionDeleteAll);
    connect(ListBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenuHist->exec(ListBox->viewport()->mapToGlobal(pos)); });

    PopupMenuExit = named(new QMenu(this), "PopupMenuExit");
    ExitMenuExit = addItemRunning(PopupMenuExit, "ExitMenuExit", ActionCloseDialog, u"中止(&Q)"_s);
    connect(PanelTop, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenuExit->exec(PanelTop->mapToGlobal(pos)); });
}

// ---- The list -------------------------------------------------------------------

const HistoryList& THistoryForm::entries() const { return model_->entries(); }

void THistoryForm::setEntries(const HistoryList& list) { model_->setEntries(list); }

void THistoryForm::appendEntry(const std::string& entry) { model_->append(entry); }

bool THistoryForm::isEmpty() const { return model_->rowCount() == 0; }

QString THistoryForm::chosenText() const { return EditInput->text(); }

int THistoryForm::selectedIndex() const
{
    const QModelIndexList selected = ListBox->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

void THistoryForm::selectRow(int row)
{
    if (row < 0) {
        ListBox->clearSelection();
        ListBox->setCurrentIndex(QModelIndex());
        return;
    }
    ListBox->selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::ClearAndSelect);
}

void THistoryForm::focusEditLine()
{
    // The list is left for the edit line even where no focus event tells it:
    // after a message box the picker is not yet active again, and Enter on the
    // edit line must end the dialog.
    ListBoxExit(ListBox);
    EditInput->setFocus(Qt::TabFocusReason);
    EditInput->selectAll();
}

// ---- Showing and closing -------------------------------------------------------------

void THistoryForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        runGuarded(ui_, this, [this] { FormShow(this); });
}

void THistoryForm::FormShow(QObject*)
{
    EditInput->clear();
    selectRow(-1);
    activateWindow();
    ListBox->setFocus(Qt::OtherFocusReason);
}

void THistoryForm::done(int result)
{
    runGuarded(ui_, this, [this] { FormClose(this); });
    QDialog::done(result);
}

void THistoryForm::FormClose(QObject*)
{
    const int p = selectedIndex();
    if (EditInput->text().isEmpty() && p >= 0)
        EditInput->setText(model_->text(p));
}

void THistoryForm::ActionCloseDialogExecute(QObject*) { close(); }

// ---- Picking --------------------------------------------------------------------------

void THistoryForm::ListBoxDblClick(QObject*)
{
    const int p = selectedIndex();
    if (p < 0) {
        ui_.messageBox(this, {u"使いたい項目をクリックするか、もしくはカーソルキーで反転させて下さい。"_s,
                              u"選択項目なし"_s, BoxIcon::Information, BoxButtons::Ok, Answer::Ok});
        return;
    }
    EditInput->setText(EditInput->text() + model_->text(p));
    focusEditLine();
}

bool THistoryForm::ListBoxKeyPress(QObject* Sender, const QKeyEvent* key)
{
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                       !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool space = key->text() == u" "_s;
    if (!enter && !space)
        return false;
    ListBoxDblClick(Sender);
    return true;
}

void THistoryForm::ListBoxEnter(QObject*)
{
    // Enter in the list picks instead of ending the dialog.
    BtnInput->setDefault(false);
    HistMenuSelect->setShortcuts(pickKeys(Qt::NoModifier));
}

void THistoryForm::ListBoxExit(QObject*)
{
    BtnInput->setDefault(true);
    HistMenuSelect->setShortcuts(pickKeys(Qt::ControlModifier));
}

bool THistoryForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBox) {
        switch (event->type()) {
        case QEvent::FocusIn: runGuarded(ui_, this, [this] { ListBoxEnter(ListBox); }); break;
        case QEvent::FocusOut: {
            // A menu or another window taking the input is no leaving of the list.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                runGuarded(ui_, this, [this] { ListBoxExit(ListBox); });
            break;
        }
        case QEvent::KeyPress: {
            // With nothing selected Qt's list takes End to the first entry; a list goes to its last.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_End && key->modifiers() == Qt::NoModifier && !ListBox->currentIndex().isValid() &&
                model_->rowCount() > 0) {
                selectRow(model_->rowCount() - 1);
                return true;
            }
            bool used = false;
            runGuarded(ui_, this, [&] { used = ListBoxKeyPress(ListBox, static_cast<QKeyEvent*>(event)); });
            if (used)
                return true;
            break;
        }
        default: break;
        }
    } else if (watched == ListBox->viewport() && event->type() == QEvent::MouseButtonDblClick &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The first click of the two has already selected the entry under the mouse.
        runGuarded(ui_, this, [this] { ListBoxDblClick(ListBox); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Editing the list ----------------------------------------------------------------------

void THistoryForm::ActionDeleteItemExecute(QObject*)
{
    if (model_->rowCount() == 0)
        return;
    const int p = selectedIndex();
    if (p < 0) {
        ui_.messageBox(this, {u"削除したい項目を先に選択して下さい。"_s, u"削除処理"_s, BoxIcon::Information,
                              BoxButtons::Ok, Answer::Ok});
        return;
    }
    model_->remove(p);
    ListBox->setFocus(Qt::OtherFocusReason);
    // The entry that followed takes the place; after the last one, the top.
    if (model_->rowCount() == 0)
        selectRow(-1);
    else
        selectRow(p < model_->rowCount() ? p : 0);
}

void THistoryForm::ActionDeleteAllExecute(QObject*)
{
    if (model_->rowCount() == 0)
        return;
    const Answer answer = ui_.messageBox(this, {u"すべての履歴を削除します。よろしいですか？"_s, u"全削除確認"_s,
                                                BoxIcon::Question, BoxButtons::YesNo, Answer::No});
    if (answer == Answer::Yes)
        model_->clear();
    focusEditLine();
}

void THistoryForm::ActionListToUpExecute(QObject*)
{
    const int p = selectedIndex();
    if (p > 0) {
        model_->swap(p, p - 1);
        selectRow(p - 1);
    } else if (model_->rowCount() > 0) {
        selectRow(0);
    }
}

void THistoryForm::ActionListToBottomExecute(QObject*)
{
    const int p = selectedIndex();
    const int last = model_->rowCount() - 1;
    if (p >= 0 && p < last) {
        model_->swap(p, p + 1);
        selectRow(p + 1);
    } else if (last >= 0) {
        selectRow(last);
    }
}

}  // namespace hemlet
