// The addition and deletion runs of the main window.
#include "app/MainUnit.h"

namespace hemlet {

void TMainForm::ActionDoAddsExecute(QObject*) {}
void TMainForm::ActionDoDelsExecute(QObject*) {}

}  // namespace hemlet
