#include "common/gui/Ui.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

#include "common/core/file_access.h"
#include "common/gui/NativePaths.h"
#include "text/utf8.h"

namespace hemlet {

namespace {

QMessageBox::Icon toQt(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton toQt(Answer answer)
{
    switch (answer) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    case Answer::Cancel: return QMessageBox::Cancel;
    }
    return QMessageBox::NoButton;
}

// "説明 (*.txt)" as "説明 (*.[tT][xX][tT])": the desktops' dialogs match patterns
// letter case and all, and a class of both cases reads the same in every one.
QString caseless(const QString& filter)
{
    const qsizetype open = filter.lastIndexOf(u'('), close = filter.lastIndexOf(u')');
    if (open < 0 || close < open)
        return filter;
    QString patterns;
    for (const QChar c : filter.mid(open + 1, close - open - 1)) {
        if (c.isLetter() && c.unicode() < 0x80 && c.toLower() != c.toUpper())
            patterns += u'[' + c.toLower() + c.toUpper() + u']';
        else
            patterns += c;
    }
    return filter.left(open + 1) + patterns + filter.mid(close);
}

// Qt's own dialog writes its files' sizes and dates in the system's locale
// (English under C.UTF-8) whatever the program's: they are written in the
// program's, Japanese, for the eye and for a screen reader alike.
class LocalisedFileDetails : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == 1 && !files->isDir(source))
                return QLocale().formattedDataSize(files->size(source));
            if (index.column() == 3)
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Qt's own dialog (not a desktop's) opens at about 620 × 410 with its columns
// sized for English texts, which cuts the Japanese ones: it opens at a size
// taken from its font (900 × 560 with the interface's) and each column of the
// details is as wide as its texts once the folder is read.
void fitQtFileDialog(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = qobject_cast<QFileSystemModel*>(view ? view->model() : nullptr);
    if (!files)
        return;  // a desktop's dialog
    dialog.setProxyModel(new LocalisedFileDetails(&dialog));
    const int line = QFontMetrics(dialog.font()).height();
    QSize size(64 * line, 40 * line);
    if (const QScreen* screen = dialog.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog.resize(size);
    // The places on the left ("コンピュータ", the home folder) shown whole too.
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (places && splitter && splitter->count() == 2) {
        const int wanted = places->sizeHintForColumn(0) + 2 * places->frameWidth() + line;
        splitter->setSizes({wanted, size.width() - wanted});
    }
    QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view] {
        for (int column = 1; column < view->header()->count(); ++column)
            view->resizeColumnToContents(column);
    });
}

}  // namespace

Answer QtUi::messageBox(QWidget* owner, const BoxRequest& request)
{
    QMessageBox box(toQt(request.icon), request.title, request.text, QMessageBox::NoButton, owner);
    box.setWindowModality(Qt::ApplicationModal);
    // Messages quote file names and the person's strings: shown as typed,
    // never as markup or as a link to follow.
    box.setTextFormat(Qt::PlainText);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setOpenExternalLinks(false);
    switch (request.buttons) {
    case BoxButtons::Ok:
        box.addButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case BoxButtons::YesNo:
        box.addButton(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
        box.addButton(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
        box.setEscapeButton(QMessageBox::No);
        break;
    case BoxButtons::YesNoCancel:
        box.addButton(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
        box.addButton(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
        box.addButton(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    if (request.buttons == BoxButtons::Ok)
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.setDefaultButton(toQt(request.defaultButton));
    box.exec();
    auto* clicked = box.clickedButton();
    switch (box.standardButton(clicked)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Ok: return Answer::Ok;
    default: return request.buttons == BoxButtons::YesNo ? Answer::No : Answer::Cancel;
    }
}

std::optional<std::string> QtUi::fileDialog(QWidget* owner, const FileDialogRequest& request)
{
    QFileDialog dialog(owner, request.title, request.directory);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    // The desktop's own dialog where the platform offers one; without (plain X)
    // Qt's own, which reads Japanese through the translations the entry loads.
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    // The descriptions carry their own pattern lists; patterns ignore letter case.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    QStringList filters;
    for (const QString& filter : request.filters)
        filters << caseless(filter);
    dialog.setNameFilters(filters);
    if (request.selectedFilter >= 0 && request.selectedFilter < filters.size())
        dialog.selectNameFilter(filters.at(request.selectedFilter));
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    fitQtFileDialog(dialog);
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedUrls().isEmpty()) {
        // A desktop dialog that hands over URLs gives the name's own bytes.
        const std::string bytes = nativePathOfUrl(dialog.selectedUrls().constFirst());
        if (utf8::firstInvalid(bytes) != std::string::npos)
            return bytes;
        const QString chosen = QString::fromStdString(bytes);
        const std::string native = nativeChoice(chosen, request.nativeDirectory, request.nativeFileName);
        // Qt's own dialog saw only the readable form, which is not on disk, so
        // it asked nothing about the file the name stands for: ask here.
        if (request.save && request.confirmOverwrite && native != nativePath(chosen) && files::exists(native)) {
            QMessageBox question(QMessageBox::Warning, dialog.windowTitle(),
                                 QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                     .arg(shownPath(native).section(u'/', -1)),
                                 QMessageBox::Yes | QMessageBox::No, owner);
            question.setDefaultButton(QMessageBox::No);
            if (question.exec() != QMessageBox::Yes)
                continue;
        }
        return native;
    }
    return std::nullopt;
}

bool QtUi::openWithDesktop(QWidget*, const QUrl& url) { return QDesktopServices::openUrl(url); }

QString QtUi::programFolder() const
{
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

void openOnDesktop(Ui& ui, QWidget* owner, const QUrl& url)
{
    if (ui.openWithDesktop(owner, url))
        return;
    const QString shown = url.isLocalFile() ? shownPath(nativePathOfUrl(url)) : url.toString();
    ui.messageBox(owner, {QStringLiteral("次のファイルまたはアドレスを開けませんでした。\n\n%1\n\n"
                                         "開くソフトウェアがデスクトップに設定されていないか、起動できませんでした。")
                              .arg(shown),
                          QStringLiteral("起動失敗"), BoxIcon::Warning, BoxButtons::Ok, Answer::Ok});
}

}  // namespace hemlet
