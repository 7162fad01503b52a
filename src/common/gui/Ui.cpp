#include "common/gui/Ui.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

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

}  // namespace

Answer QtUi::messageBox(QWidget* owner, const BoxRequest& request)
{
    QMessageBox box(toQt(request.icon), request.title, request.text, QMessageBox::NoButton, owner);
    box.setWindowModality(Qt::ApplicationModal);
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

std::optional<QString> QtUi::fileDialog(QWidget* owner, const FileDialogRequest& request)
{
    QFileDialog dialog(owner, request.title, request.directory);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    // The descriptions carry their own pattern lists; patterns ignore letter case.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilters(request.filters);
    if (request.selectedFilter >= 0 && request.selectedFilter < request.filters.size())
        dialog.selectNameFilter(request.filters.at(request.selectedFilter));
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void QtUi::openWithDesktop(QWidget*, const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

QString QtUi::programFolder() const
{
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

}  // namespace hemlet
