// Help, the about box and the hand-off to the desktop.
#include "app/MainUnit.h"

namespace hemlet {

void TMainForm::ActionThrowEditorExecute(QObject*) {}
void TMainForm::ActionOpenHelpExecute(QObject*) {}
void TMainForm::ActionVersionDialogExecute(QObject*) {}

}  // namespace hemlet
