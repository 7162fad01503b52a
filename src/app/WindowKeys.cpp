#include "app/WindowKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>

#include "app/MainUnit.h"
#include "common/gui/ErrorBox.h"
#include "common/gui/TextEditor.h"

namespace hemlet {

namespace {

// Before a key reaches a control, the control may claim it over the window's
// shortcuts (a shortcut override): on X11 a line edit claims Ctrl+E (end of
// line), and the editor claims the keys its own key map binds. The window's
// command keys are claimed for the commands instead, from every control of
// the window. The edit commands carry no key, so a field keeps its own
// editing keys (Ctrl+C, Ctrl+V, Ctrl+Z, ...); a disabled command's key still
// goes on to the control as an ordinary key press.
class CommandKeys final : public QObject {
public:
    explicit CommandKeys(TMainForm& form) : QObject(&form), form_(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != &form_)
            return false;
        if (!isCommandKey(*static_cast<QKeyEvent*>(event)))
            return false;
        // The editor reports caret moves only when it paints, and keys that
        // arrive in a burst come before the paint: the command must see the
        // caret, the status bar and the save commands as they are now.
        runGuarded(form_.ui(), &form_, [this] { form_.MainEditSelectionChange(form_.MainEdit); });
        // Handled here and left unaccepted: the key goes to the shortcuts.
        return true;
    }

private:
    bool isCommandKey(const QKeyEvent& key) const
    {
        const QKeySequence pressed(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
        for (const QAction* command : form_.actions())
            for (const QKeySequence& sequence : command->shortcuts())
                if (sequence == pressed)
                    return true;
        return false;
    }

    TMainForm& form_;
};

}  // namespace

void routeCommandKeys(TMainForm& form)
{
    // The override goes to the focused control and then up through its
    // parents; the application sees it first on every one of them.
    qApp->installEventFilter(new CommandKeys(form));
}

}  // namespace hemlet
