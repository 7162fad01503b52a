#include "app/Application.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QSessionManager>
#include <QToolTip>
#include <QTranslator>

#include <malloc.h>
#include <memory>

#include "common/gui/ErrorBox.h"
#include "common/gui/NativePaths.h"
#include "app/Icons.h"
#include "app/MainUnit.h"
#include "history/gui/HistoryUnit.h"
#include "history/gui/InputHistory.h"
#include "processing/gui/ProgressUnit.h"

namespace hemlet {

namespace {

// A hint appears after 100 ms.
class HintStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 100;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// ... and is hidden after 25 s.
class HintDuration : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && !widget->toolTip().isEmpty()) {
                auto* help = static_cast<QHelpEvent*>(event);
                QToolTip::showText(help->globalPos(), widget->toolTip(), widget, {}, 25000);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// The desktop session's end asks the question a closing window asks; a "no"
// cancels the logout. Without leave to interact nothing can be asked.
void guardSessionEnd(QApplication& app, Ui& ui, TMainForm* form)
{
    QObject::connect(&app, &QGuiApplication::commitDataRequest, form, [&ui, form](QSessionManager& manager) {
        if (!form->modified() || !manager.allowsInteraction())
            return;
        const bool may = mayEndSession(*form, ui);
        manager.release();
        if (!may)
            manager.cancel();
    });
}

}  // namespace

bool mayEndSession(TMainForm& form, Ui& ui)
{
    bool may = false;
    runGuarded(ui, &form, [&] { may = form.FormCloseQuery(); });
    return may;
}

void setUpMemory()
{
    // A load or a run goes through several buffers the size of the text. By
    // default each is a fresh mapping, given back when freed, so the next one
    // page-faults all its memory in again (most of a run's time on a large
    // text). Taken from the heap and kept there, freed buffers are reused.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}

QTranslator* installQtTranslations(QCoreApplication& app)
{
    // The interface is Japanese in every locale, so the catalogue is named, not looked up by locale.
    auto translator = std::make_unique<QTranslator>(&app);
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator.release();
}

void useJapaneseLocale() { QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan)); }

void setUpApplication(QApplication& app)
{
    useJapaneseLocale();  // first: every widget takes the default locale when it is made
    installQtTranslations(app);
    app.setStyle(new HintStyle);
    app.installEventFilter(new HintDuration(&app));
    QApplication::setApplicationName(QStringLiteral("Hemlet"));
    QApplication::setWindowIcon(applicationIcon());
}

int runHemlet(QApplication& app, Ui& ui, const QString& argument) { return runHemlet(app, ui, nativePath(argument)); }

int runHemlet(QApplication& app, Ui& ui, const std::string& argument)
{
    std::unique_ptr<TMainForm> mainForm;
    std::unique_ptr<TProgressForm> progressForm;
    std::unique_ptr<InputHistory> history;
    std::unique_ptr<THistoryForm> historyForm;
    try {
        mainForm = std::make_unique<TMainForm>(ui, argument);
        guardSessionEnd(app, ui, mainForm.get());
        progressForm = std::make_unique<TProgressForm>(ui);
        mainForm->useProgressDialog(progressForm.get());
        // A file that cannot be read ends the start here: no picker is made,
        // so nothing overwrites the file at the end.
        history = std::make_unique<InputHistory>(ui);
        history->LoadHistory();
        historyForm = std::make_unique<THistoryForm>(ui, history->model());
        mainForm->useHistoryPicker(historyForm.get());
        mainForm->show();
        app.exec();
    } catch (const HemletError& e) {
        showErrorBox(ui, nullptr, e.message());
    } catch (const std::exception& e) {
        showErrorBox(ui, nullptr, QString::fromUtf8(e.what()));
    }
    // The main window goes first; the dialogs follow, the picker with the
    // history written first. The history is kept only if that succeeds: say so
    // when it does not.
    mainForm.reset();
    if (historyForm)
        runGuarded(ui, nullptr, [&history] { history->SaveHistory(); });
    historyForm.reset();
    history.reset();
    progressForm.reset();
    return 0;
}

}  // namespace hemlet
