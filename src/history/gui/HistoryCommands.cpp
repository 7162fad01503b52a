// The main window's side of the input history.
#include "app/MainUnit.h"

namespace hemlet {

bool TMainForm::HistoryContains(const std::string&) const { return false; }
void TMainForm::RecordHistory(const QString&) {}
void TMainForm::ActionInputFromHistoryExecute(QObject*) {}

}  // namespace hemlet
