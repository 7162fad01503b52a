// The history picker dialog; its list control shows the history list, which
// it reads from histories.log when created and writes back when destroyed.
#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QString>
#include <optional>
#include <string>
#include <utility>

#include "common/gui/Ui.h"
#include "history/core/history_list.h"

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

// The history list itself, shown by the picker's list control: one model over
// the entries, so that a history of millions of entries costs no widget item
// each. A row shows its entry as text, a long one shortened to its start and
// "…"; `text` gives the whole entry.
class HistoryModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Entries longer than this many bytes are shown shortened.
    static constexpr std::size_t kShownBytes = 200;
    // The bytes of the entry, whole (Qt::DisplayRole gives the shortened text).
    static constexpr int BytesRole = Qt::UserRole;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const HistoryList& entries() const { return entries_; }
    // The whole entry as text.
    QString text(int row) const;
    // `fromFile`: the entries are the file's, as read at start.
    void setEntries(HistoryList entries, bool fromFile = false);
    void append(const std::string& entry);
    void remove(int row);
    void clear();
    // Moves the entry at `from` to `to` (its neighbour).
    void swap(int from, int to);
    // The entries read from the file that have been deleted since.
    const HistoryList& deletedFromFile() const { return deletedFromFile_; }

private:
    HistoryList entries_;
    // Beside each entry: whether it was read from the file.
    std::vector<bool> fromFile_;
    HistoryList deletedFromFile_;
};

// A file's bytes in brief: their count and hash.
using Fingerprint = std::pair<std::size_t, std::size_t>;

class THistoryForm : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog, hidden, with the designed list "|", "<br>", then reads
    // the history file. A file that exists but cannot be read raises
    // HemletError; the dialog is then never made, so nothing overwrites the file.
    explicit THistoryForm(Ui& ui, QWidget* parent = nullptr);
    // Writes the history file first; a failure is shown in the error box.
    ~THistoryForm() override;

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

    // Where the list is read from and written to: beside the program, or in
    // the user's data folder when the program's folder or its histories.log
    // cannot be written.
    const QString& historyFileName() const { return historyFile_; }
    void LoadHistory();
    // Writes this program's list merged with what other programs added to the
    // file since it was read (see mergeHistory). HemletError when the file
    // cannot be written.
    void SaveHistory();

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
    HistoryModel* model_ = nullptr;
    QString historyFile_;
    // Read when no history has been kept in the user's data folder yet.
    QString besideProgram_;
    // The history file's size and hash as read, when it was read: unchanged
    // at the save, it needs no merge.
    std::optional<Fingerprint> readFingerprint_;
};

}  // namespace hemlet
