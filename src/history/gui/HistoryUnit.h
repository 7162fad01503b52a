// The history picker dialog; its list control shows the history list, the
// model the application reads from histories.log and writes back at the end.
#pragma once

#include <QDialog>
#include <QString>
#include <string>

#include "common/gui/Ui.h"
#include "history/core/history_list.h"
#include "history/gui/HistoryModel.h"

class QAction;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QToolButton;

namespace hemlet {

class THistoryForm : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog, hidden, showing `model`, which outlives it; it edits
    // the list and leaves the file to the model's owner.
    THistoryForm(Ui& ui, HistoryModel& model, QWidget* parent = nullptr);

    // ---- Controls ------------------------------------------------------------
    QWidget* MainPanel = nullptr;
    QFrame* PanelTop = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QListView* ListBox = nullptr;
    QFrame* PanelCtrl = nullptr;
    QPushButton* BtnDelete = nullptr;
    QPushButton* BtnClear = nullptr;
    QPushButton* BtnToUp = nullptr;
    QPushButton* BtnToBottom = nullptr;
    QFrame* PanelEdit = nullptr;
    QLineEdit* EditInput = nullptr;
    QFrame* PanelBtn = nullptr;
    QPushButton* BtnInput = nullptr;
    QPushButton* BtnCancel = nullptr;

    // ---- Commands (ActionListHist) and menus ---------------------------------
    QAction* ActionDeleteItem = nullptr;
    QAction* ActionDeleteAll = nullptr;
    QAction* ActionCloseDialog = nullptr;
    QAction* ActionListToUp = nullptr;
    QAction* ActionListToBottom = nullptr;

    QMenu* PopupMenuHist = nullptr;
    QAction* HistMenuSelect = nullptr;
    QAction* HistMenuUp = nullptr;
    QAction* HistMenuDown = nullptr;
    QAction* HistMenuDelete = nullptr;
    QAction* HistMenuClear = nullptr;
    QMenu* PopupMenuExit = nullptr;
    QAction* ExitMenuExit = nullptr;

    // ---- The history list: the list control's rows, as code page 932 bytes ---
    HistoryModel* model() const { return model_; }
    const HistoryList& entries() const;
    void setEntries(const HistoryList& entries);
    void appendEntry(const std::string& entry);
    // The selected entry's position, or -1.
    int selectedIndex() const;
    bool isEmpty() const;
    // The edit line's text: what OK puts into the field the picker was opened from.
    QString chosenText() const;

    // ---- Handlers --------------------------------------------------------------
    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender);
    void ListBoxDblClick(QObject* Sender);
    // Enter and Space pick; returns true when the key was used.
    bool ListBoxKeyPress(QObject* Sender, const QKeyEvent* key);
    void ListBoxEnter(QObject* Sender);
    void ListBoxExit(QObject* Sender);
    void ActionDeleteItemExecute(QObject* Sender);
    void ActionDeleteAllExecute(QObject* Sender);
    void ActionCloseDialogExecute(QObject* Sender);
    void ActionListToUpExecute(QObject* Sender);
    void ActionListToBottomExecute(QObject* Sender);

    // Ends the dialog (OK, cancel, close): FormClose runs first.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createControls();
    QAction* addCommand(const char* name, const QString& caption, const QString& hint, const QKeySequence& key,
                        void (THistoryForm::*handler)(QObject*));
    void selectRow(int row);
    // The edit line takes the focus with its whole text selected, as on entering a field.
    void focusEditLine();

    Ui& ui_;
    HistoryModel* const model_;
};

}  // namespace hemlet
