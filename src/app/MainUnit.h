// The main window: the document, the command table, menus, tool bar, the two
// setting pages and the status bar. The handlers of the settings, the runs and
// the history hand their work to those subsystems' classes; the file, caret
// and help handlers live in the files of app/.
#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/file_identity.h"
#include "common/core/kept_bytes.h"
#include "common/gui/Ui.h"
#include "settings/gui/SettingPages.h"
#include "text/cp932.h"
#include "text/document_format.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QToolBar;

namespace hemlet {

class HistoryCommands;
class RunCommands;
class SettingCommands;
class TextEditor;
class THistoryForm;
class TProgressForm;

// The setting pages' controls are members of the window by inheritance, under
// their object names (EditAddLeft, cbDelRight, ...), which the commands and tests use.
class TMainForm : public QMainWindow, public SettingPages {
    Q_OBJECT
public:
    // Builds the window and starts with an empty document, or with the file
    // `argument` (the first command-line argument) names; such a file that
    // cannot be read raises HemletError and no window is left standing.
    TMainForm(Ui& ui, const std::string& argument);
    // The same with the name as text (encoded as the system encodes names).
    TMainForm(Ui& ui, const QString& argument = QString());
    ~TMainForm() override;

    Ui& ui() const { return ui_; }

    // The dialogs the application makes after this window and hands over
    // (null until then): the runs report to the progress dialog, whose fast
    // mode stills the status bar; the history buttons open the picker.
    void useProgressDialog(TProgressForm* progress);
    void useHistoryPicker(THistoryForm* picker);

    // Connects a signal to a handler (taking no arguments) through the error box.
    template <class Sender, class Signal, class F>
    void wire(Sender* sender, Signal signal, F&& handler);

    // ---- Document state ----------------------------------------------------
    TextEditor* MainEdit = nullptr;
    QLineEdit* EditOpeningFileName = nullptr;
    // The loaded bytes exactly as read; empty means nothing is backed up.
    files::KeptBytes BakcupEdit;
    // Where a large file's loaded bytes are kept (on the disk, see
    // KeptBytes), and from what size.
    files::KeepPolicy keptCopies{files::cacheFolder()};
    std::int32_t CaretLineNumber = 1;
    bool SaveSucceeded = false;

    bool modified() const;
    void setModified(bool modified);
    // The document's file as the system stores it (its name need not be UTF-8);
    // EditOpeningFileName shows its readable form. Empty without a name.
    std::string documentPath() const;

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
    // The document's format (FormatCommands.cpp): the file read again in the
    // other encoding, and the encoding and break the next save writes.
    QAction* ActionReopen = nullptr;
    QAction* ActionCodeShiftJis = nullptr;
    QAction* ActionCodeUtf8 = nullptr;
    QAction* ActionCodeUtf8Bom = nullptr;
    QAction* ActionBreakCrLf = nullptr;
    QAction* ActionBreakLf = nullptr;

    // ---- Menus, tool bar, status bar ---------------------------------------
    QMenuBar* MainMenu = nullptr;
    QMenu* PopupMenu = nullptr;
    QToolBar* ToolBar = nullptr;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
    // Always shown at the bar's right end: the document's encoding and line break.
    QLabel* StatusFormat = nullptr;

    // ---- Start-up and closing (MainUnit.cpp) -------------------------------
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    // True when the window may close.
    bool FormCloseQuery();
    void ActionAppliExitExecute(QObject* Sender);

    // ---- Document and file commands (FileCommands.cpp) ---------------------
    bool QuerySaveChanges();
    bool WriteDocument(const std::string& path);
    bool WriteDocument(const QString& path);
    void ActionNewExecute(QObject* Sender);
    void ActionOpenExecute(QObject* Sender);
    void ActionSaveExecute(QObject* Sender);
    void ActionSaveAsExecute(QObject* Sender);
    void ActionKyusaiExecute(QObject* Sender);
    // The first dropped path; the others are ignored by the caller.
    void WMDropFiles(const std::string& path);
    void WMDropFiles(const QString& path);
    // Load sequence: the file's bytes into the editor, the name field, the
    // status bar, the modified flag cleared, the backup taken. The file is
    // read in the format it shows (text/document_format.h), or in the
    // encoding given.
    void LoadDocument(const std::string& path, std::optional<TextEncoding> encoding = std::nullopt);
    void LoadDocument(const QString& path);
    // The six filters of the open and save dialogs, in the dialogs' form.
    static QStringList documentFilters();

    // ---- Caret status and edit commands (CaretStatus.cpp) ------------------
    // Shows a notice about the text in the status bar's third panel, with its
    // hint as the panel's tool tip; an empty text takes the notice of that kind
    // away. Notices of different kinds show side by side.
    void showTextNotice(const QString& kind, const QString& text, const QString& hint = QString());
    // After a load (or New): a text that looks like UTF-8 but is read as
    // code page 932 says so in the status bar, and its first run asks before
    // it starts.
    void noteTextEncoding(std::string_view loaded, const DocumentFormat& format);
    void UpdateStatusBar();
    void MainEditSelectionChange(QObject* Sender);
    void ActionEditCutExecute(QObject* Sender);
    void ActionEditCopyExecute(QObject* Sender);
    void ActionEditPasteExecute(QObject* Sender);
    void ActionEditSelectAllExecute(QObject* Sender);
    void ActionEditUndoExecute(QObject* Sender);

    // ---- The document's format (FormatCommands.cpp) ------------------------
    // Reads the file again in the other encoding, after the save question.
    void ActionReopenExecute(QObject* Sender);
    // The format command Sender names becomes what the next save writes.
    void ActionFormatExecute(QObject* Sender);

    // ---- Setting pages (settings/gui/SettingCommands) ----------------------
    void ActionSetCtrlViewExecute(QObject* Sender);
    void ActionCountMojiExecute(QObject* Sender);
    void ActionCheckOnlyNumExecute(QObject* Sender);
    void ActionPageChangeExecute(QObject* Sender);

    // ---- Runs (processing/gui/RunCommands) ----------------------------------
    void ActionDoAddsExecute(QObject* Sender);
    void ActionDoDelsExecute(QObject* Sender);
    bool runInProgress() const;
    RunCommands& runCommands() { return *runs_; }

    // ---- History (history/gui/HistoryCommands) -----------------------------
    bool HistoryContains(const std::string& text) const;
    // The code page 932 strings a run used, head before end.
    void RecordHistory(const std::vector<std::string>& used);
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
    // Ctrl+Tab and Ctrl+Shift+Tab take the focus out of the editor.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Construction (MainUnit.cpp).
    void createActions();
    void createMenus();
    void createToolBar();
    QAction* addCommand(const char* name, const QString& caption, const QString& hint, int picture,
                        const QKeySequence& key, void (TMainForm::*handler)(QObject*));

    // Files (FileCommands.cpp).
    void connectFileCommands();
    // Drops reach the window from several widgets, the editor one URL at a
    // time; they are gathered and handed to WMDropFiles once the drop is over.
    void takeDroppedUrls(const QList<QUrl>& urls);
    void deliverDrop();
    friend class DropRouter;
    std::vector<std::string> droppedPaths_;
    // The save dialog's starting folder, kept from one showing to the next.
    std::string saveDialogFolder_;
    // The document's file in bytes, and EditOpeningFileName set to its readable form.
    std::string documentPath_;
    void showDocumentPath(const std::string& native);
    // Says a file passes the editing area's length limit (nothing was loaded).
    void refuseTooLarge(const QString& path);
    // The format the backup was loaded in.
    DocumentFormat backupFormat_;
    // The document's file as last read or written, to see a change another
    // program makes to it; none without a file.
    std::optional<files::FileIdentity> documentIdentity_;
    void rememberDocumentFile(const struct stat& status, std::uint64_t checksum);
    // A file whose last write was cut short gets its old bytes back before it
    // is read, with a word on it; false when it cannot be read now.
    bool recoverBeforeLoading(const std::string& native);
    // Asks before a save over the document's file overwrites what another
    // program changed there since; false when nothing may be written.
    bool mayOverwriteOutsideChange(const std::string& native);
    // When the window becomes active again: such a change shows in the status bar.
    void noteOutsideChange();
    friend class ActivationWatch;

    // The document's format (FormatCommands.cpp).
    // Shows the format wherever it shows: the status bar, the format
    // commands' marks, the reopen command's caption, the byte counters.
    void documentFormatChanged();
    // Takes the format for the text, converting what code page 932 reads
    // otherwise; false, after saying which character, when code page 932
    // cannot hold one.
    bool convertDocument(const DocumentFormat& format);
    // "3行目の5文字目にある文字「😀」(U+1F600) は、": where the boxes name a character.
    QString characterAt(const cp932::Unencodable& bad) const;

    // Caret status (CaretStatus.cpp).
    void createStatusBar();
    void connectCaretStatus();
    // At a load: the notice when a line of the text is long enough to slow the editor down.
    void noteLongLines(std::size_t longestLine);
    // A refused edit's box waits for the edit to end; one box for one edit.
    bool limitBoxPending_ = false;
    struct TextNotice {
        QString kind;
        QString text;
        QString hint;
    };
    std::vector<TextNotice> textNotices_;
    QString textNoticeShown_;

    Ui& ui_;
    TProgressForm* progress_ = nullptr;
    std::unique_ptr<SettingCommands> settings_;
    std::unique_ptr<RunCommands> runs_;
    std::unique_ptr<HistoryCommands> history_;
};

}  // namespace hemlet

#include "common/gui/ErrorBox.h"

namespace hemlet {

template <class Sender, class Signal, class F>
void TMainForm::wire(Sender* sender, Signal signal, F&& handler)
{
    hemlet::wire(ui_, this, sender, signal, std::forward<F>(handler));
}

}  // namespace hemlet
