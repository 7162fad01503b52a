// The real Ui's dialogs and the Qt translations the program loads.
#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTranslator>

#include <cstdio>
#include <functional>
#include <vector>
#include <memory>
#include <gtest/gtest.h>

#include "app/Application.h"
#include "common/gui/NativePaths.h"
#include "common/gui/Ui.h"
#include "support/FileBytes.h"
#include "support/TestFiles.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Installs the program's Qt translations under an English default locale (the
// catalogue must not depend on it) and takes them away again afterwards.
class QtTranslations : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        translator = installQtTranslations(*QCoreApplication::instance());
        ASSERT_NE(translator, nullptr) << "Qt's Japanese translations (qtbase_ja.qm) are not installed";
    }
    void TearDown() override
    {
        removeTranslations();
        QLocale::setDefault(QLocale::system());
    }
    void removeTranslations()
    {
        if (!translator)
            return;
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }

    QTranslator* translator = nullptr;
};

QString cancelText()
{
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

// The texts of a line edit's right-click menu, without separators, mnemonics
// ("元に戻す(U)") or shortcuts.
QStringList contextMenuTexts()
{
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0).remove(u'&').remove(QRegularExpression(u"\\(.\\)$"_s));
    return texts;
}

// The names Qt's own dialog offers (others it shows greyed), once its folder
// has been read in the background.
QStringList listedFiles(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(u"treeView"_s);
    if (!view)
        return {u"(no list)"_s};
    QStringList names;
    for (int wait = 0; wait < 200; ++wait) {
        QTest::qWait(10);
        names.clear();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex item = view->model()->index(row, 0, root);
            if (item.flags() & Qt::ItemIsEnabled)
                names << item.data().toString();
        }
        if (names.size() >= 3)
            break;
    }
    names.sort();
    return names;
}

// Runs step on the next modal dialog the Ui shows, then closes it unless the step did.
void onNextModal(std::function<void(QFileDialog&)> step)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        step(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the step left the dialog open";
            dialog->reject();
        }
    });
    timer->start();
}

}  // namespace

TEST_F(QtTranslations, StandardButtonsAndMenusReadJapaneseWhateverTheLocale)
{
    EXPECT_EQ(cancelText(), u"キャンセル"_s);
    const QStringList menu = contextMenuTexts();
    EXPECT_EQ(menu, (QStringList{u"元に戻す"_s, u"やり直す"_s, u"切り取り"_s, u"コピー"_s, u"貼り付け"_s, u"削除"_s,
                                 u"すべてを選択"_s}));

    // The texts come from the catalogue, not from the machine.
    removeTranslations();
    EXPECT_EQ(cancelText(), u"Cancel"_s);
}

// Qt's own file dialog, the one shown on a plain X display: Japanese, and with
// the title, filters, folder and proposed name the program asks for.
TEST_F(QtTranslations, TheFileDialogKeepsTheRequestAndReadsJapanese)
{
    QTemporaryDir dir;
    for (const QString& name : {u"memo.txt"_s, u"UPPER.TXT"_s, u"notes.Log"_s, u"other.dat"_s})
        writeBytes(dir.filePath(name), "x");
    FileDialogRequest request;
    request.save = true;
    request.title = u"名前を付けて保存"_s;
    request.filters = {u"テキストファイル (*.txt *.LOG)"_s, u"すべてのファイル (*.*)"_s};
    request.selectedFilter = 1;
    request.directory = dir.path();
    request.fileName = u"memo.txt"_s;
    request.defaultSuffix = u"txt"_s;

    QtUi ui;
    bool seen = false;
    onNextModal([&](QFileDialog& dialog) {
        seen = true;
        // Nothing forces Qt's own dialog where the desktop has one.
        EXPECT_FALSE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog.windowTitle(), request.title);
        // Letter case does not count, in the desktop's dialog too; the descriptions show alone.
        EXPECT_EQ(dialog.nameFilters(),
                  (QStringList{u"テキストファイル (*.[tT][xX][tT] *.[lL][oO][gG])"_s, u"すべてのファイル (*.*)"_s}));
        EXPECT_TRUE(dialog.testOption(QFileDialog::HideNameFilterDetails));
        auto* types = dialog.findChild<QComboBox*>(u"fileTypeCombo"_s);
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(types->currentIndex(), 1);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.defaultSuffix(), u"txt"_s);
        auto* name = dialog.findChild<QLineEdit*>(u"fileNameEdit"_s);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), u"memo.txt"_s);
        dialog.selectNameFilter(dialog.nameFilters().at(0));
        EXPECT_EQ(listedFiles(dialog), (QStringList{u"UPPER.TXT"_s, u"memo.txt"_s, u"notes.Log"_s}));
        QStringList labels;
        for (const char* object : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
            auto* label = dialog.findChild<QLabel*>(QLatin1String(object));
            ASSERT_NE(label, nullptr) << object;
            labels << label->text();
        }
        for (const QString& english : {u"Look in"_s, u"File name"_s, u"Files of type"_s})
            EXPECT_FALSE(labels.join(u'|').contains(english)) << labels.join(u'|').toStdString();
        auto* buttons = dialog.findChild<QDialogButtonBox*>(u"buttonBox"_s);
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), u"キャンセル"_s);
        dialog.reject();
    });
    EXPECT_EQ(ui.fileDialog(nullptr, request), std::nullopt);
    EXPECT_TRUE(seen);

    // A typed name without a suffix gets the default one.
    request.confirmOverwrite = false;
    onNextModal([](QFileDialog& dialog) {
        dialog.selectFile(u"new"_s);
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    EXPECT_EQ(ui.fileDialog(nullptr, request), nativePath(dir.filePath(u"new.txt"_s)));
}

// Under C.UTF-8 Qt's own dialog wrote "3 bytes" and an English date, in
// columns sized for English: in the program's Japanese locale its details
// read Japanese (for a screen reader too: they are the model's texts), and
// the dialog opens wide enough for each column to show its texts whole.
TEST_F(QtTranslations, TheOwnDialogWritesSizesAndDatesInJapaneseInColumnsThatFit)
{
    useJapaneseLocale();
    QTemporaryDir dir;
    const QString file = dir.filePath(u"memo.txt"_s);
    writeBytes(file, "abc");
    FileDialogRequest request;
    request.title = u"読み込むファイルを選択して下さい"_s;
    request.filters = {u"すべてのファイル (*)"_s};
    request.directory = dir.path();
    QtUi ui;
    bool seen = false;
    onNextModal([&](QFileDialog& dialog) {
        seen = true;
        auto* view = dialog.findChild<QTreeView*>(u"treeView"_s);
        ASSERT_NE(view, nullptr);
        const QAbstractItemModel& model = *view->model();
        for (int wait = 0; wait < 200 && model.rowCount(view->rootIndex()) == 0; ++wait)
            QTest::qWait(10);
        ASSERT_EQ(model.rowCount(view->rootIndex()), 1);
        QTest::qWait(50);  // the columns take their widths once the folder is read
        const auto cell = [&](int column) { return model.index(0, column, view->rootIndex()).data().toString(); };
        EXPECT_EQ(cell(0), u"memo.txt"_s);
        EXPECT_EQ(cell(1), u"3 バイト"_s);
        EXPECT_EQ(
            cell(3),
            QLocale(QLocale::Japanese, QLocale::Japan).toString(QFileInfo(file).lastModified(), QLocale::ShortFormat));
        const QHeaderView& header = *view->header();
        QAbstractItemView& items = *view;  // sizeHintForColumn is public there
        for (int column = 0; column < header.count(); ++column) {
            SCOPED_TRACE(column);
            EXPECT_GE(header.sectionSize(column), items.sizeHintForColumn(column));
            EXPECT_GE(header.sectionSize(column), header.sectionSizeHint(column));
        }
        EXPECT_LE(header.length(), view->viewport()->width());
        dialog.reject();
    });
    EXPECT_EQ(ui.fileDialog(nullptr, request), std::nullopt);
    EXPECT_TRUE(seen);
}

// Qt's own dialog lists names through QString: a Shift_JIS name it is asked to
// propose comes back as its readable form, which is mapped back to the bytes,
// and the overwrite question it cannot ask for that name is asked for it.
TEST_F(QtTranslations, TheDialogGivesBackTheProposedNameAsItsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::string sjisName = "sjis\x93\xfa\x96\x7b.txt";
    FileDialogRequest request;
    request.save = true;
    request.title = u"保存するファイル名を入力して下さい"_s;
    request.filters = {u"すべてのファイル (*)"_s};
    request.directory = dir.path();
    request.fileName = u"sjis日本.txt"_s;
    request.nativeDirectory = folder;
    request.nativeFileName = sjisName;
    QtUi ui;

    // Steps on the next modal windows in turn, whatever they are.
    std::vector<std::function<void(QWidget&)>> steps;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || steps.empty())
            return;
        const auto step = steps.front();
        steps.erase(steps.begin());
        step(*modal);
    });
    const auto acceptDialog = [](QWidget& w) {
        auto* dialog = qobject_cast<QFileDialog*>(&w);
        ASSERT_NE(dialog, nullptr);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
    const auto answer = [](QMessageBox::StandardButton button, QString* text) {
        return [button, text](QWidget& w) {
            auto* box = qobject_cast<QMessageBox*>(&w);
            ASSERT_NE(box, nullptr);
            *text = box->text();
            box->button(button)->click();
        };
    };
    timer.start();

    // Not there yet: written under the bytes, nothing asked.
    steps = {acceptDialog};
    EXPECT_EQ(ui.fileDialog(nullptr, request), folder + "/" + sjisName);

    // There: asked (in Japanese); "No" goes back to the dialog, "Yes" takes the name.
    writeFile(folder + "/" + sjisName, "");
    QString first, second;
    steps = {acceptDialog, answer(QMessageBox::No, &first), acceptDialog, answer(QMessageBox::Yes, &second)};
    EXPECT_EQ(ui.fileDialog(nullptr, request), folder + "/" + sjisName);
    EXPECT_TRUE(first.startsWith(u"sjis日本.txt"_s)) << first.toStdString();
    EXPECT_FALSE(first.contains(u"replace"_s)) << first.toStdString();
    EXPECT_EQ(second, first);
    EXPECT_TRUE(steps.empty());

    // A name typed in the folder is the typed text's bytes.
    steps = {[](QWidget& w) {
        auto* dialog = qobject_cast<QFileDialog*>(&w);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(u"日本.txt"_s);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    }};
    EXPECT_EQ(ui.fileDialog(nullptr, request), folder + "/日本.txt");
    // QTemporaryDir lists names through QString and cannot remove this one.
    std::remove((folder + "/" + sjisName).c_str());
}
