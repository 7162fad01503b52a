// Document and file commands: New, Open, drops, Save, Save As, the revert, and
// the save question that guards every command giving up the text.
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

#include <cerrno>
#include <malloc.h>
#include <filesystem>
#include <utility>

#include "app/MainUnit.h"
#include "common/core/checksum.h"
#include "common/core/file_access.h"
#include "common/core/file_errors.h"
#include "common/core/file_journal.h"
#include "common/core/file_writer.h"
#include "common/gui/NativePaths.h"
#include "common/gui/TextEditor.h"
#include "text/line_breaks.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

namespace {

struct PathParts {
    std::string folder;
    std::string name;
};

// The save dialog's proposal: the name after the last "/", the folder before
// it ("/" for the root; empty for a bare name, leaving the choice to the dialog).
// In bytes: "/" is never part of a code page 932 character.
PathParts splitPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// True when the drag carries at least one local file (or folder).
bool carriesLocalFiles(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

}  // namespace

// Takes files dragged onto the window's other controls (fields take text
// drops of their own) to the window, so a file dropped anywhere is opened.
// On the editor it only refuses drops while a run is on; the editor reports
// its URL drops itself.
class DropRouter : public QObject {
public:
    DropRouter(TMainForm* form, bool editor) : QObject(form), form_(form), editor_(editor) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (form_->runInProgress()) {
                drop->ignore();
                return true;
            }
            if (editor_ || !carriesLocalFiles(drop->mimeData()))
                return false;
            drop->acceptProposedAction();
            if (event->type() == QEvent::Drop)
                form_->takeDroppedUrls(drop->mimeData()->urls());
            return true;
        }
        default: return QObject::eventFilter(watched, event);
        }
    }

private:
    TMainForm* form_;
    bool editor_;
};

// Looks at the document's file whenever the window becomes active again:
// another program may have changed it meanwhile.
class ActivationWatch : public QObject {
public:
    explicit ActivationWatch(TMainForm* form) : QObject(form), form_(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == form_ && event->type() == QEvent::WindowActivate)
            runGuarded(form_->ui_, form_, [this] { form_->noteOutsideChange(); });
        return QObject::eventFilter(watched, event);
    }

private:
    TMainForm* form_;
};

QStringList TMainForm::documentFilters()
{
    // Patterns separated by ";" as the dialogs list them; on this platform
    // "*.*" would miss names without a dot, so it becomes "*". The dialog
    // matches them without regard to letter case.
    const struct {
        const char* description;
        const char* patterns;
    } filters[] = {
        {"テキストとHTML系ファイル", "*.txt;*.log;*.html;*.shtml;*.htm;*.xml;*.js"},
        {"テキストファイル(*.txt,*.log)", "*.txt;*.log"},
        {"HTMLファイル(*.html,*.htm,*.shtml)", "*.html;*.shtml;*.htm"},
        {"XMLファイル(*.xml)", "*.xml"},
        {"スクリプトファイル(*.bat,*.wsh;*.pl;*.js;*.sh)", "*.bat;*.wsh;*.pl;*.js;*.sh"},
        {"すべてのファイル", "*.*"},
    };
    QStringList list;
    for (const auto& f : filters) {
        QStringList patterns = QString::fromUtf8(f.patterns).split(u';');
        for (QString& p : patterns)
            if (p == u"*.*"_s)
                p = u"*"_s;
        list << u"%1 (%2)"_s.arg(QString::fromUtf8(f.description), patterns.join(u' '));
    }
    return list;
}

void TMainForm::connectFileCommands()
{
    connect(MainEdit, &QsciScintillaBase::SCN_URIDROPPED, this, [this](const QUrl& url) { takeDroppedUrls({url}); });
    MainEdit->viewport()->installEventFilter(new DropRouter(this, true));
    auto* router = new DropRouter(this, false);
    for (QWidget* w : findChildren<QWidget*>())
        if (w->acceptDrops() && w != MainEdit && w != MainEdit->viewport())
            w->installEventFilter(router);
    installEventFilter(new ActivationWatch(this));
}

bool TMainForm::QuerySaveChanges()
{
    if (!modified())
        return true;
    const Answer answer = ui_.messageBox(this, {u"編集内容が保存されていません。保存しますか？"_s, u"保存・破棄確認"_s,
                                                BoxIcon::Question, BoxButtons::YesNoCancel, Answer::Yes});
    switch (answer) {
    case Answer::Yes: ActionSaveExecute(this); return SaveSucceeded;
    case Answer::No: return true;
    default: return false;
    }
}

bool TMainForm::WriteDocument(const QString& path) { return WriteDocument(nativePath(path)); }

bool TMainForm::WriteDocument(const std::string& native)
{
    // A character the file cannot hold would be lost or garbled: nothing is
    // written (only code page 932 refuses any).
    if (const auto bad = MainEdit->unencodableIn(0, MainEdit->utf8Length())) {
        ui_.messageBox(this,
                       {characterAt(*bad) + u"シフトJISのファイルに書き込めません。\n\n"
                                            u"この文字を削除するか別の文字に置き換えてから、もう一度保存して下さい。"_s,
                        u"保存できない文字"_s, BoxIcon::Warning, BoxButtons::Ok, Answer::Ok});
        return false;
    }

    const QString path = shownPath(native);
    if (!mayOverwriteOutsideChange(native))
        return false;
    // The read-only attribute is the owner's write permission; it is lifted
    // for the write only when the person says so.
    std::optional<unsigned> readOnlyMode;
    if (const auto mode = files::permissions(native); mode && files::isReadOnly(*mode)) {
        const Answer answer =
            ui_.messageBox(this, {u"ファイルは読み取り専用に設定されています。\n\nそれでも強制的に保存しますか？"_s,
                                  u"読み取り専用ファイル"_s, BoxIcon::Question, BoxButtons::YesNo, Answer::No});
        if (answer != Answer::Yes)
            return false;
        if (!files::setPermissions(native, *mode | files::kOwnerWrite)) {
            ui_.messageBox(this, {u"読み取り属性を解除できませんでした。\n\n"
                                  u"保存先がCD-ROMなどの書き込み不可能メディアでないか確認して下さい。\n"
                                  u"FDの場合は、メディアが書き込み不可に設定されていないか確認して下さい。"_s,
                                  u"属性解除失敗"_s, BoxIcon::Warning, BoxButtons::Ok, Answer::Ok});
            return false;
        }
        readOnlyMode = *mode;
    }
    // A failed write leaves the old file whole, and read-only again if it was.
    // The text goes out a piece at a time: a save holds no copy of it.
    files::Checksum checksum;
    const auto produce = [this, &checksum](const files::PieceSink& write) {
        const TextEditor::Encoded encoded = MainEdit->encodeText([&](std::string_view piece) {
            checksum.add(piece);
            return write(piece);
        });
        // Looked for above; met here, it leaves the old file as it was.
        return encoded.unencodable ? EILSEQ : encoded.error;
    };
    const files::WriteResult written = files::writeWhole(native, std::uint64_t(MainEdit->encodedLength()), produce);
    // The pieces' buffers are freed; the heap keeps what is freed
    // (Application.cpp), so it is handed back while the window goes idle.
    ::malloc_trim(0);
    if (!written) {
        if (readOnlyMode)
            files::setPermissions(native, *readOnlyMode);
        // Where the old bytes could not be put back, the user must learn where they are.
        if (!written.keptCopy.empty())
            throw HemletError(u"ファイル %1 を作成できません。元の内容は %2 に残っていて、次に開くときに戻ります"_s.arg(
                path, shownPath(written.keptCopy)));
        // A full disk says so, in hemlet-batch's words, naming the journal's folder when that was the full one.
        if (files::isOutOfRoom(written.error))
            throw HemletError(u"ファイル %1 を作成できません（%2）"_s.arg(
                path, QString::fromStdString(
                          files::writeFailureReason(written.error, shownPath(written.failedFolder).toStdString()))));
        throw HemletError(u"ファイル %1 を作成できません"_s.arg(path));
    }
    // A write the system took without error may still leave no file (a medium
    // that drops what it is given).
    if (!files::exists(native)) {
        ui_.messageBox(this, {u"保存に失敗しました。\n\n保存先が、書き込み禁止メディアでないか確認して下さい。"_s,
                              u"保存失敗"_s, BoxIcon::Error, BoxButtons::Ok, Answer::Ok});
        return false;
    }
    // Written: the file gets its read-only attribute back.
    if (readOnlyMode)
        files::setPermissions(native, *readOnlyMode);
    showDocumentPath(native);
    if (struct stat st{}; ::stat(native.c_str(), &st) == 0)
        rememberDocumentFile(st, checksum.value());
    setModified(false);
    return true;
}

bool TMainForm::mayOverwriteOutsideChange(const std::string& native)
{
    if (!documentIdentity_ || documentPath_.empty())
        return true;
    // Save, or Save As onto the same file by whatever name.
    struct stat st {};
    const auto absolute = [](const std::string& path) {
        std::error_code ignored;
        return std::filesystem::absolute(path, ignored).lexically_normal();
    };
    const bool same = native == documentPath_ ||
                      (::stat(native.c_str(), &st) == 0 && st.st_dev == documentIdentity_->device &&
                       st.st_ino == documentIdentity_->inode) ||
                      absolute(native) == absolute(documentPath_);
    if (!same || files::changeSince(documentPath_, *documentIdentity_) != files::FileChange::Changed)
        return true;
    return ui_.messageBox(
               this,
               {u"ファイル %1 は、読み込んだ後でほかのプログラムによって変更されています。\n\n"
                u"上書きすると、その変更は失われます。それでも上書き保存しますか？"_s.arg(shownPath(documentPath_)),
                u"変更されたファイル"_s, BoxIcon::Warning, BoxButtons::YesNo, Answer::No}) == Answer::Yes;
}

void TMainForm::rememberDocumentFile(const struct stat& status, std::uint64_t checksum)
{
    documentIdentity_ = files::identityOf(status, checksum);
    showTextNotice(u"outside change"_s, QString());
}

void TMainForm::noteOutsideChange()
{
    QString text, hint;
    if (documentIdentity_ && !documentPath_.empty()) {
        switch (files::changeSince(documentPath_, *documentIdentity_)) {
        case files::FileChange::Same: break;
        case files::FileChange::Changed:
            text = u"ほかのプログラムで変更されています"_s;
            hint =
                u"ファイル %1 は、読み込んだ後でほかのプログラムによって変更されています。"
                u"上書き保存すると、その変更は失われます。"_s.arg(shownPath(documentPath_));
            break;
        case files::FileChange::Gone:
            text = u"ファイルが削除されています"_s;
            hint = u"ファイル %1 は、ほかのプログラムによって削除されています。上書き保存すると、作り直します。"_s.arg(
                shownPath(documentPath_));
            break;
        }
    }
    showTextNotice(u"outside change"_s, text, hint);
}

void TMainForm::ActionNewExecute(QObject*)
{
    if (!QuerySaveChanges())
        return;
    // A text typed from scratch is code page 932 with CR LF.
    MainEdit->setBytes({}, DocumentFormat());
    noteLongLines(0);
    setModified(false);
    showDocumentPath({});
    documentIdentity_.reset();
    showTextNotice(u"outside change"_s, QString());
    noteTextEncoding({}, MainEdit->format());
    documentFormatChanged();
}

void TMainForm::LoadDocument(const QString& path) { LoadDocument(nativePath(path)); }

void TMainForm::LoadDocument(const std::string& native, std::optional<TextEncoding> encoding)
{
    if (!recoverBeforeLoading(native))
        return;
    // A file too large for the editing area is refused before it is read,
    // and the text stays as it was: a cut-off load would be lost on saving.
    // Its breaks count as it would be saved: a file within the limit by its
    // size may pass it that way, which only a count can tell.
    const std::int64_t limit = MainEdit->lengthLimit();
    const std::optional<std::uint64_t> size = files::sizeOf(native);
    if (size && *size > std::uint64_t(limit)) {
        refuseTooLarge(shownPath(native));
        return;
    }
    struct stat status {};
    std::optional<files::KeptBytes> kept = files::readToKeep(native, keptCopies, nullptr, &status);
    if (!kept)
        throw HemletError(u"ファイル %1 は開けません"_s.arg(shownPath(native)));
    const std::string_view bytes = kept->view();
    // Read as the file shows it is written, unless the person says how.
    const DocumentFormat format = detectFormat(bytes, encoding);
    const std::string_view text = textBytesOf(bytes, format);
    if (std::int64_t(bytes.size()) > limit ||
        (std::int64_t(bytes.size()) > limit / 2 && TextEditor::lengthOf(text, format.breaks) > limit)) {
        refuseTooLarge(shownPath(native));
        return;
    }
    // A line too long to lay out would take the machine's memory on display
    // (each byte is at most 4 of UTF-8: only a long line is measured).
    const LineFigures lines = lineFigures(text);
    const std::size_t longest = lines.longest;
    if (const std::int64_t line = std::int64_t(longest) * 4 > MainEdit->lineLimit()
                                      ? TextEditor::lineOverLimit(text, MainEdit->lineLimit(), format.encoding)
                                      : 0) {
        ui_.messageBox(this, {u"ファイル %1 には長すぎる行（UTF-8 で %2 バイト）があり、"
                              u"表示に必要なメモリーが足りないため開けません。"_s.arg(shownPath(native))
                                  .arg(line),
                              u"サイズ超過"_s, BoxIcon::Warning, BoxButtons::Ok, Answer::Ok});
        return;
    }
    const std::uint64_t checksum = files::checksumOf(bytes);
    // A UTF-8 document found so by its bytes is valid UTF-8 throughout. The
    // kept copy's pages go as the editor takes them.
    MainEdit->setBytes(text, format,
                       {.validUtf8 = !encoding && format.encoding == TextEncoding::Utf8,
                        .lineFeeds = lines.feeds,
                        .done = [&kept](std::string_view part) { kept->release(part); }});
    // The line index the editor grew as the text went in leaves its old
    // blocks free; the heap keeps what is freed (Application.cpp).
    ::malloc_trim(0);
    noteLongLines(longest);
    showDocumentPath(native);
    rememberDocumentFile(status, checksum);
    noteTextEncoding(bytes, format);
    documentFormatChanged();
    UpdateStatusBar();
    setModified(false);
    kept->release();
    BakcupEdit = std::move(*kept);
    backupFormat_ = format;
}

bool TMainForm::recoverBeforeLoading(const std::string& native)
{
    using Outcome = files::Recovery::Outcome;
    const files::Recovery recovery = files::recoverInterruptedWrite(native);
    switch (recovery.outcome) {
    case Outcome::Nothing: return true;
    case Outcome::RolledBack:
        ui_.messageBox(this, {u"ファイル %1 への前回の書き込みが途中で中断されていたため、"
                              u"書き込む前の内容に戻しました。"_s.arg(shownPath(native)),
                              u"中断された書き込み"_s, BoxIcon::Information, BoxButtons::Ok, Answer::Ok});
        return true;
    case Outcome::Busy:
        ui_.messageBox(this, {u"ファイル %1 は、ほかのプログラムが書き換えている最中のため開けません。\n\n"
                              u"書き換えが終わってから、もう一度開いて下さい。"_s.arg(shownPath(native)),
                              u"書き換え中のファイル"_s, BoxIcon::Warning, BoxButtons::Ok, Answer::Ok});
        return false;
    case Outcome::Failed: break;
    }
    throw HemletError(
        u"ファイル %1 は開けません。前回中断された書き込みを元に戻せませんでした（%2）。"
        u"元の内容は %3 に残っています"_s.arg(shownPath(native),
                                              QString::fromStdString(files::systemReason(recovery.error)),
                                              shownPath(recovery.journal)));
}

void TMainForm::refuseTooLarge(const QString& path)
{
    ui_.messageBox(this,
                   {u"ファイル %1 は大きすぎるため開けません。\n\n編集できるのは %2 バイトまでです。"_s.arg(path).arg(
                        MainEdit->lengthLimit()),
                    u"サイズ超過"_s, BoxIcon::Warning, BoxButtons::Ok, Answer::Ok});
}

void TMainForm::ActionOpenExecute(QObject*)
{
    FileDialogRequest request;
    request.save = false;
    request.title = u"読み込むファイルを選択して下さい"_s;
    request.filters = documentFilters();
    const std::optional<std::string> path = ui_.fileDialog(this, request);
    if (!path)
        return;
    if (!QuerySaveChanges())
        return;
    LoadDocument(*path);
}

void TMainForm::ActionSaveExecute(QObject*)
{
    const std::string path = documentPath();
    if (path.empty()) {
        ActionSaveAsExecute(this);
        return;
    }
    SaveSucceeded = WriteDocument(path);
}

void TMainForm::ActionSaveAsExecute(QObject*)
{
    // With a file name the dialog proposes it, in its folder; without one it
    // starts where it last started.
    FileDialogRequest request;
    request.save = true;
    request.title = u"保存するファイル名を入力して下さい"_s;
    request.filters = documentFilters();
    request.defaultSuffix = u"txt"_s;
    request.confirmOverwrite = true;
    const std::string current = documentPath();
    if (!current.empty()) {
        const PathParts parts = splitPath(current);
        request.fileName = shownPath(parts.name);
        request.nativeFileName = parts.name;
        saveDialogFolder_ = parts.folder;
    }
    request.directory = shownPath(saveDialogFolder_);
    // A relative folder is the working folder's, where the dialog starts.
    request.nativeDirectory = absoluteNativePath(saveDialogFolder_);
    const std::optional<std::string> path = ui_.fileDialog(this, request);
    if (!path) {
        SaveSucceeded = false;
        return;
    }
    SaveSucceeded = WriteDocument(*path);
}

void TMainForm::ActionKyusaiExecute(QObject*)
{
    if (BakcupEdit.empty()) {
        ui_.messageBox(this, {u"何もバックアップされていません。起動直後ではありませんか？"_s,
                              u"バックアップデータなし"_s, BoxIcon::Information, BoxButtons::Ok, Answer::Ok});
        return;
    }
    if (ui_.messageBox(this, {u"編集を行う前（読み込み直後）の状態に戻しますか？\n\n※現在編集中の内容は失われます。"_s,
                              u"オリジナルファイルの復活"_s, BoxIcon::Question, BoxButtons::YesNo, Answer::Yes}) !=
        Answer::Yes)
        return;
    // The loaded bytes exactly, with nothing to undo, read as they were loaded.
    const bool encodingBack = MainEdit->format().encoding != backupFormat_.encoding;
    const std::string_view text = textBytesOf(BakcupEdit.view(), backupFormat_);
    MainEdit->setBytes(
        text, backupFormat_,
        {.lineFeeds = lineFigures(text).feeds, .done = [this](std::string_view part) { BakcupEdit.release(part); }});
    ::malloc_trim(0);
    if (encodingBack)
        noteTextEncoding(BakcupEdit.view(), backupFormat_);
    BakcupEdit.release();
    documentFormatChanged();
    setModified(true);
    // The editor shows the text and its change events run before the question.
    QCoreApplication::processEvents();
    if (ui_.messageBox(this, {u"いますぐ名前を付けて保存しますか？"_s, u"保存確認"_s, BoxIcon::Question,
                              BoxButtons::YesNo, Answer::Yes}) == Answer::Yes)
        ActionSaveAsExecute(this);
    // Saved or not, the text is the loaded file's again: nothing is left to save.
    setModified(false);
}

void TMainForm::WMDropFiles(const QString& path) { WMDropFiles(nativePath(path)); }

void TMainForm::WMDropFiles(const std::string& path)
{
    if (!QuerySaveChanges())
        return;
    // Not checked beforehand: a folder or an unreadable file fails in the load.
    LoadDocument(path);
}

std::string TMainForm::documentPath() const
{
    // The field set from elsewhere (as text) names the document by that text.
    const QString shown = EditOpeningFileName->text();
    if (shown == shownPath(documentPath_))
        return documentPath_;
    return nativePath(shown);
}

void TMainForm::showDocumentPath(const std::string& native)
{
    documentPath_ = native;
    EditOpeningFileName->setText(shownPath(native));
}

void TMainForm::takeDroppedUrls(const QList<QUrl>& urls)
{
    if (runInProgress())
        return;
    const bool first = droppedPaths_.empty();
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            droppedPaths_.push_back(nativePathOfUrl(url));
    // The boxes and the load come after the drop: the program that dragged
    // is not kept waiting, and the editor's URLs of one drop arrive together.
    if (first && !droppedPaths_.empty())
        QMetaObject::invokeMethod(
            this, [this] { runGuarded(ui_, this, [this] { deliverDrop(); }); }, Qt::QueuedConnection);
}

void TMainForm::deliverDrop()
{
    // Only the first dropped file is opened.
    const std::vector<std::string> paths = std::exchange(droppedPaths_, {});
    if (paths.empty() || runInProgress())
        return;
    WMDropFiles(paths.front());
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!runInProgress() && carriesLocalFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    if (runInProgress() || !carriesLocalFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    takeDroppedUrls(event->mimeData()->urls());
}

}  // namespace hemlet
