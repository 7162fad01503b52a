// The main window's side of the input history: what runs record, and the four
// history buttons that open the picker under their field.
#pragma once

#include <string>
#include <vector>

#include "common/gui/Ui.h"
#include "settings/gui/SettingPages.h"

class QObject;
class QWidget;

namespace hemlet {

class THistoryForm;

class HistoryCommands {
public:
    // Connects the pages' history buttons through the error box of `owner`.
    HistoryCommands(Ui& ui, QWidget* owner, SettingPages& pages);

    // The picker that holds the history; without one nothing is recorded or picked.
    void setPicker(THistoryForm* picker) { picker_ = picker; }

    bool contains(const std::string& text) const;
    // Appends the code page 932 strings a run used, head before end (see entriesToRecord).
    void record(const std::vector<std::string>& used);
    // Opens the picker under the field of the history button `sender`; OK
    // puts the chosen text into that field.
    void inputFrom(QObject* sender);

private:
    Ui& ui_;
    QWidget* owner_;
    SettingPages& pages_;
    THistoryForm* picker_ = nullptr;
};

}  // namespace hemlet
