// Caret status bar and the edit commands.
#include <QAction>
#include <QLabel>

#include "app/MainUnit.h"
#include "app/TextEditor.h"

namespace hemlet {

void TMainForm::connectCaretStatus()
{
    wire(MainEdit, &TextEditor::selectionOrTextChanged, [this] { MainEditSelectionChange(MainEdit); });
}

void TMainForm::UpdateStatusBar()
{
    const long position = MainEdit->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long line = MainEdit->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    CaretLineNumber = static_cast<std::int32_t>(line + 1);
}

void TMainForm::MainEditSelectionChange(QObject*)
{
    UpdateStatusBar();
}

void TMainForm::ActionEditCutExecute(QObject*) {}
void TMainForm::ActionEditCopyExecute(QObject*) {}
void TMainForm::ActionEditPasteExecute(QObject*) {}
void TMainForm::ActionEditSelectAllExecute(QObject*) {}
void TMainForm::ActionEditUndoExecute(QObject*) {}

}  // namespace hemlet
