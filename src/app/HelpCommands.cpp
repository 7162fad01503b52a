// Help, the about box and the hand-off to the desktop.
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QUrl>
#include <memory>

#include "app/MainUnit.h"
#include "app/VerInfoUnit.h"
#include "common/gui/NativePaths.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

namespace {

// The help as the program names it, then the guide that comes with Hemlet.
const QString HelpFileNames[] = {u"hemlet.chm"_s, u"hemlet-help.html"_s};

QString findHelp(const QStringList& folders)
{
    for (const QString& folder : folders)
        for (const QString& name : HelpFileNames)
            if (QFileInfo(folder + name).isFile())
                return folder + name;
    return {};
}

// The data folder of the installation the program runs from (share/hemlet
// beside bin/), wherever that installation was put.
QString installedDataFolder(const QString& programFolder)
{
    return QDir::cleanPath(programFolder + QStringLiteral(HEMLET_DATA_FROM_BIN)) + u'/';
}

// A path always goes to the desktop as a file URL: nothing a shell could read as a command.
QUrl fileUrl(const QString& path) { return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()); }

// Released once the events still pending for it have been handled.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

}  // namespace

void TMainForm::ActionThrowEditorExecute(QObject*)
{
    if (EditOpeningFileName->text().isEmpty()) {
        ui_.messageBox(this, {u"ファイル名が決まっていないうちは、実行できません。"_s, u"準備不足"_s,
                              BoxIcon::Information, BoxButtons::Ok, Answer::Ok});
        return;
    }
    if (!QuerySaveChanges())
        return;
    // Read again: saving may have given the file a new name.
    openOnDesktop(ui_, this, fileUrlOf(documentPath()));
}

void TMainForm::ActionOpenHelpExecute(QObject*)
{
    const QString help = findHelp({ui_.programFolder(), installedDataFolder(ui_.programFolder()), HelpDataFolder});
    if (!help.isEmpty()) {
        openOnDesktop(ui_, this, fileUrl(help));
        return;
    }
    const Answer answer =
        ui_.messageBox(this, {u"ヘルプファイルが見つかりません。\n\n代わりにバージョン情報ダイアログを表示しますか？"_s,
                              u"ファイル不足"_s, BoxIcon::Warning, BoxButtons::YesNo, Answer::Yes});
    if (answer == Answer::Yes)
        ActionVersionDialogExecute(this);
}

void TMainForm::ActionVersionDialogExecute(QObject*)
{
    const std::unique_ptr<TVersionForm, DeleteLater> box(new TVersionForm(ui_, this));
    box->exec();
}

}  // namespace hemlet
