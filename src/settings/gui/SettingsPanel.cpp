// The two setting pages: enabling and colouring, byte counters, count fields, page switching.
#include "app/MainUnit.h"

namespace hemlet {

void TMainForm::connectSettingsPanel() {}
void TMainForm::ActionSetCtrlViewExecute(QObject*) {}
void TMainForm::ActionCountMojiExecute(QObject*) {}
void TMainForm::ActionCheckOnlyNumExecute(QObject*) {}
void TMainForm::ActionPageChangeExecute(QObject*) {}

}  // namespace hemlet
