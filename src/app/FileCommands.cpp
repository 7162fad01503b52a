// Document and file commands: New, Open, drops, Save, Save As, the revert, and
// the save question that guards every command giving up the text.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "app/MainUnit.h"
#include "app/TextEditor.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

namespace {

// The whole file as bytes; HemletError when it cannot be opened or read.
std::string readWholeFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    const auto fail = [&path] { return HemletError(u"ファイル %1 は開けません"_s.arg(path)); };
    if (fd < 0)
        throw fail();
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            throw fail();  // a folder fails here (EISDIR)
        }
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return bytes;
}

}  // namespace

void TMainForm::connectFileCommands()
{
}

bool TMainForm::QuerySaveChanges()
{
    if (!modified())
        return true;
    const Answer answer = ui_.messageBox(this, {u"編集内容が保存されていません。保存しますか？"_s, u"保存・破棄確認"_s,
                                                BoxIcon::Question, BoxButtons::YesNoCancel, Answer::Yes});
    switch (answer) {
    case Answer::Yes:
        ActionSaveExecute(this);
        return SaveSucceeded;
    case Answer::No:
        return true;
    default:
        return false;
    }
}

bool TMainForm::WriteDocument(const QString&)
{
    return false;
}

void TMainForm::ActionNewExecute(QObject*)
{
    if (!QuerySaveChanges())
        return;
    MainEdit->setBytes({});
    setModified(false);
    EditOpeningFileName->clear();
}

void TMainForm::LoadDocument(const QString& path)
{
    const std::string bytes = readWholeFile(path);
    MainEdit->setBytes(bytes);
    EditOpeningFileName->setText(path);
    UpdateStatusBar();
    setModified(false);
    BakcupEdit = bytes;
}

void TMainForm::ActionOpenExecute(QObject*) {}

void TMainForm::ActionSaveExecute(QObject*)
{
    SaveSucceeded = false;
}

void TMainForm::ActionSaveAsExecute(QObject*)
{
    SaveSucceeded = false;
}

void TMainForm::ActionKyusaiExecute(QObject*) {}

void TMainForm::WMDropFiles(const QString&) {}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    QMainWindow::dragEnterEvent(event);
}

void TMainForm::dropEvent(QDropEvent* event)
{
    QMainWindow::dropEvent(event);
}

}  // namespace hemlet
