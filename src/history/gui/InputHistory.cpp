#include "history/gui/InputHistory.h"

#include <QDir>
#include <QString>
#include <utility>

#include "common/gui/NativePaths.h"

namespace hemlet {

std::string userDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return nativePath(base);
}

// An installed program (its data in share/hemlet beside bin/, as the help
// finds it) keeps no history beside itself.
InputHistory::InputHistory(const Ui& ui)
    : file_(nativePath(ui.programFolder()), userDataFolder(),
            nativePath(QDir::cleanPath(ui.programFolder() + QStringLiteral(HEMLET_DATA_FROM_BIN))))
{
}

void InputHistory::LoadHistory()
{
    if (std::optional<HistoryList> entries = file_.read())
        model_.setEntries(std::move(*entries), true);
}

void InputHistory::SaveHistory() { file_.save(model_.entries(), model_.deletedFromFile()); }

}  // namespace hemlet
