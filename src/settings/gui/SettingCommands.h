// The two setting pages: building them, enabling and colouring their
// controls, the byte counters, the count fields and page switching.
#pragma once

#include "common/gui/Ui.h"
#include "settings/gui/SettingPages.h"
#include "text/document_format.h"

class QAction;
class QObject;

namespace hemlet {

// The window's commands the pages show and switch.
struct PageCommands {
    QAction* doAdds = nullptr;    // enabled while a side of the addition page is on
    QAction* doDels = nullptr;    // likewise for the deletion page
    QAction* checkAdd = nullptr;  // checked while the addition page is shown
    QAction* checkDel = nullptr;
};

class SettingCommands {
public:
    // Builds both pages into `pages` (the controls become children of
    // pages.PageControl) and connects their controls to the handlers below,
    // through the error box of `owner`.
    SettingCommands(Ui& ui, QWidget* owner, SettingPages& pages, const PageCommands& commands);

    // Enables the controls of the sides that are on and colours the fields
    // their mode uses; the run commands follow whether anything is on.
    void showControlStates();
    // After an edit of a string field: its counter, and its side (and mode) on.
    void countField(QObject* field);
    // The counters count in the document's encoding: shown again in it, nothing switched.
    void useEncoding(TextEncoding encoding);
    // After an edit of a count field: a text that is no count becomes "1",
    // and its side (and mode) is switched on.
    void checkCountField(QObject* field);
    // Shows the page a page command names (another sender: the page shown),
    // and gives the run key to that page's command.
    void changePage(QObject* sender);

private:
    void buildAdditionPage();
    void buildDeletionPage();
    void connectControls();

    Ui& ui_;
    QWidget* owner_;
    SettingPages& pages_;
    PageCommands commands_;
    TextEncoding encoding_ = TextEncoding::Cp932;
};

}  // namespace hemlet
