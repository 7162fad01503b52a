// The main window: the document, the command table, menus, tool bar, the two
// setting pages and the status bar. Its handlers are spread over the files of
// their subsystems (file commands, caret status, settings, runs, history, help).
#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <string>

#include "app/Ui.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;

namespace hemlet {

class TextEditor;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window (construction steps 1 to 9). `argument` is the first
    // command-line argument, or empty; a file it names that cannot be read
    // raises HemletError and no window is left standing.
    TMainForm(Ui& ui, const QString& argument = QString());
    ~TMainForm() override;

    Ui& ui() const { return ui_; }

    // Connects a signal to a handler (taking no arguments) through the error box.
    template <class Sender, class Signal, class F>
    void wire(Sender* sender, Signal signal, F&& handler);

    // ---- Document state ----------------------------------------------------
    TextEditor* MainEdit = nullptr;
    QLineEdit* EditOpeningFileName = nullptr;
    // The loaded bytes exactly as read; empty means nothing is backed up.
    std::string BakcupEdit;
    std::int32_t CaretLineNumber = 1;
    bool SaveSucceeded = false;

    bool modified() const;
    void setModified(bool modified);

    // ---- Command table (action list order) ---------------------------------
    QAction* ActionAppliExit = nullptr;
    QAction* ActionNew = nullptr;
    QAction* ActionOpen = nullptr;
    QAction* ActionSave = nullptr;
    QAction* ActionSaveAs = nullptr;
    QAction* ActionDoAdds = nullptr;
    QAction* ActionSetCtrlView = nullptr;
    QAction* ActionCountMoji = nullptr;
    QAction* ActionDoDels = nullptr;
    QAction* ActionCheckOnlyNum = nullptr;
    QAction* ActionEditCut = nullptr;
    QAction* ActionEditCopy = nullptr;
    QAction* ActionEditPaste = nullptr;
    QAction* ActionEditUndo = nullptr;
    QAction* ActionEditSelectAll = nullptr;
    QAction* ActionPageChange = nullptr;
    QAction* ActionCheckAdd = nullptr;
    QAction* ActionCheckDel = nullptr;
    QAction* ActionKyusai = nullptr;
    QAction* ActionInputFromHistory = nullptr;
    QAction* ActionThrowEditor = nullptr;
    QAction* ActionVersionDialog = nullptr;
    QAction* ActionOpenHelp = nullptr;

    // ---- Menus, tool bar, status bar ---------------------------------------
    QMenuBar* MainMenu = nullptr;
    QMenu* PopupMenu = nullptr;
    QToolBar* ToolBar = nullptr;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};

    // ---- Setting pages -----------------------------------------------------
    QTabWidget* PageControl = nullptr;
    QWidget* TabSheetAdds = nullptr;
    QWidget* TabSheetDels = nullptr;
    QPushButton* BtnDoAdd = nullptr;
    QPushButton* BtnDoDel = nullptr;

    QWidget* PanelAdderSetsLeft = nullptr;
    QCheckBox* cbAddLeft = nullptr;
    QLabel* AddLeftLabel1 = nullptr;
    QLineEdit* EditAddLeft = nullptr;
    QLabel* LabelAddLeftBytes = nullptr;
    QLabel* AddLeftLabel2 = nullptr;
    QPushButton* BtnHistory1 = nullptr;
    QWidget* PanelAdderSetsRight = nullptr;
    QCheckBox* cbAddRight = nullptr;
    QLabel* AddRightLabel1 = nullptr;
    QLineEdit* EditAddRight = nullptr;
    QLabel* LabelAddRightBytes = nullptr;
    QLabel* AddRightLabel2 = nullptr;
    QPushButton* BtnHistory2 = nullptr;
    QWidget* PanelAdderSetsOptions = nullptr;
    QLabel* Label3 = nullptr;
    QFrame* PanelAddArea = nullptr;
    QRadioButton* rbAddAll = nullptr;
    QRadioButton* rbAddToEnd = nullptr;
    QRadioButton* rbAddToTop = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* cbAddWithoutEmpty = nullptr;
    QCheckBox* cbWithoutAlreadyAdded = nullptr;

    QWidget* PanelDelerSetsLeft = nullptr;
    QCheckBox* cbDelLeft = nullptr;
    QRadioButton* rbDelSpaceLeft = nullptr;
    QRadioButton* rbDelNumLeft = nullptr;
    QLineEdit* EditDelNumLeft = nullptr;
    QLabel* DelLeftLabel1 = nullptr;
    QRadioButton* rbDelStringLeft = nullptr;
    QLineEdit* EditDelStringLeft = nullptr;
    QLabel* LabelDelLeftBytes = nullptr;
    QLabel* DelLeftLabel2 = nullptr;
    QPushButton* BtnHistory3 = nullptr;
    QWidget* PanelDelerSetsRight = nullptr;
    QCheckBox* cbDelRight = nullptr;
    QRadioButton* rbDelSpaceRight = nullptr;
    QRadioButton* rbDelNumRight = nullptr;
    QLineEdit* EditDelNumRight = nullptr;
    QLabel* DelRightLabel1 = nullptr;
    QRadioButton* rbDelStringRight = nullptr;
    QLineEdit* EditDelStringRight = nullptr;
    QLabel* LabelDelRightBytes = nullptr;
    QLabel* DelRightLabel2 = nullptr;
    QPushButton* BtnHistory4 = nullptr;
    QWidget* Panel4 = nullptr;
    QCheckBox* cbDelEmptyLine = nullptr;
    QLabel* Label9 = nullptr;
    QFrame* PanelDelArea = nullptr;
    QRadioButton* rbDelAll = nullptr;
    QRadioButton* rbDelToEnd = nullptr;
    QRadioButton* rbDelToTop = nullptr;

    // ---- Start-up and closing (MainUnit.cpp) -------------------------------
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    // True when the window may close.
    bool FormCloseQuery();
    void ActionAppliExitExecute(QObject* Sender);

    // ---- Document and file commands (FileCommands.cpp) ---------------------
    bool QuerySaveChanges();
    bool WriteDocument(const QString& path);
    void ActionNewExecute(QObject* Sender);
    void ActionOpenExecute(QObject* Sender);
    void ActionSaveExecute(QObject* Sender);
    void ActionSaveAsExecute(QObject* Sender);
    void ActionKyusaiExecute(QObject* Sender);
    // The first dropped path; the others are ignored by the caller.
    void WMDropFiles(const QString& path);
    // Load sequence: the file's bytes into the editor, the name field, the
    // status bar, the modified flag cleared, the backup taken.
    void LoadDocument(const QString& path);
    // The six filters of the open and save dialogs, in the dialogs' form.
    static QStringList documentFilters();

    // ---- Caret status and edit commands (CaretStatus.cpp) ------------------
    void UpdateStatusBar();
    void MainEditSelectionChange(QObject* Sender);
    void ActionEditCutExecute(QObject* Sender);
    void ActionEditCopyExecute(QObject* Sender);
    void ActionEditPasteExecute(QObject* Sender);
    void ActionEditSelectAllExecute(QObject* Sender);
    void ActionEditUndoExecute(QObject* Sender);

    // ---- Settings panel (settings/gui/SettingsPanel.cpp) -------------------
    void ActionSetCtrlViewExecute(QObject* Sender);
    void ActionCountMojiExecute(QObject* Sender);
    void ActionCheckOnlyNumExecute(QObject* Sender);
    void ActionPageChangeExecute(QObject* Sender);

    // ---- Runs (processing/gui/Runs.cpp) ------------------------------------
    void ActionDoAddsExecute(QObject* Sender);
    void ActionDoDelsExecute(QObject* Sender);
    bool runInProgress() const { return runInProgress_; }
    // The lines of a run's range as code page 932 bytes, taken out of the
    // editor once, before the confirmation (defined in Runs.cpp).
    struct RangeLines;
    // The line loops over the lines first to last (line numbers from 1, last
    // also the progress maximum): the progress dialog, the changed lines back
    // into the editor once the loop ends, then RecordHistory. Strings and
    // texts are code page 932 bytes; `lines` are the range's lines the command took.
    void RunAddition(long first, long last, bool withoutEmpty, bool withoutAlreadyAdded, const std::string& head,
                     const std::string& end, RangeLines&& lines);
    void RunDeletion(long first, long last, bool deleteEmptyLines, const std::string& headText,
                     const std::string& endText, RangeLines&& lines);

    // ---- History (history/gui/HistoryCommands.cpp) -------------------------
    bool HistoryContains(const std::string& text) const;
    void RecordHistory(const QString& kind);
    void ActionInputFromHistoryExecute(QObject* Sender);

    // ---- Help, about box and hand-off (app/HelpCommands.cpp) ---------------
    void ActionThrowEditorExecute(QObject* Sender);
    void ActionOpenHelpExecute(QObject* Sender);
    void ActionVersionDialogExecute(QObject* Sender);
    // Where a program installed into the configured prefix keeps its help, looked
    // in after the program's own folder and its installation's; with a trailing separator.
    QString HelpDataFolder = QStringLiteral(HEMLET_DATA_DIR "/");

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Construction (MainUnit.cpp).
    void createActions();
    void createMenus();
    void createToolBar();
    void createPages();
    QWidget* createAdditionPage();
    QWidget* createDeletionPage();
    void createStatusBar();
    QAction* addCommand(const char* name, const QString& caption, const QString& hint, int picture,
                        const QKeySequence& key, void (TMainForm::*handler)(QObject*));

    // Files (FileCommands.cpp).
    void connectFileCommands();
    // Drops reach the window from several widgets, the editor one URL at a
    // time; they are gathered and handed to WMDropFiles once the drop is over.
    void takeDroppedUrls(const QList<QUrl>& urls);
    void deliverDrop();
    friend class DropRouter;
    QStringList droppedPaths_;
    // The save dialog's starting folder, kept from one showing to the next.
    QString saveDialogFolder_;

    // Caret status (CaretStatus.cpp).
    void connectCaretStatus();

    // Settings panel (settings/gui/SettingsPanel.cpp).
    void connectSettingsPanel();

    // Runs (processing/gui/Runs.cpp).
    bool runInProgress_ = false;
    // The lines first to last out of the editor; false, after saying which
    // character code page 932 cannot hold, when a line of them has one.
    bool takeRangeLines(long first, long last, RangeLines& lines);
    // Runs engine(slice, out, progress) over the lines through the progress
    // dialog (maximum: last) and puts the result back; `kind` is the history's kind letter.
    template <class Engine>
    void runLines(RangeLines& lines, long last, const QString& kind, Engine&& engine);

    // History (history/gui/HistoryCommands.cpp).
    void connectHistory();

    // Help (app/HelpCommands.cpp).

    Ui& ui_;
};

}  // namespace hemlet

#include "app/ErrorBox.h"

namespace hemlet {

template <class Sender, class Signal, class F>
void TMainForm::wire(Sender* sender, Signal signal, F&& handler)
{
    QObject::connect(sender, signal, this, [this, h = std::forward<F>(handler)]() { runGuarded(ui_, this, h); });
}

}  // namespace hemlet
