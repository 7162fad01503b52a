// The controls of the two setting pages (add to, delete from the head and end
// of every line). The four sides are values of one shape, so the handlers
// loop over them; each control is also a member under its object name
// (rbAddToEnd, EditDelNumLeft, ...), an alias of a side's member, for the
// commands and the tests. The main window inherits this, so they are its members.
#pragma once

#include <QString>
#include <array>
#include <span>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace hemlet {

// One side of a page: what is added to, or deleted from, the head or the end of each line.
struct SettingSide {
    QString where;                   // "行頭" or "行末"
    QWidget* panel = nullptr;        // the side's row
    QCheckBox* box = nullptr;        // the side is on
    QLineEdit* field = nullptr;      // the string added or deleted
    QLabel* counter = nullptr;       // the field's size in bytes of the document's encoding
    QLabel* unit = nullptr;          // "文字" under the counter
    QLabel* label = nullptr;         // addition: "追加文字列："; deletion: "文字" after the count
    QPushButton* history = nullptr;  // opens the history picker under the field
    // The deletion's modes; null on the addition page.
    QRadioButton* byBlanks = nullptr;
    QRadioButton* byCount = nullptr;
    QLineEdit* countField = nullptr;
    QRadioButton* byString = nullptr;

    bool deletes() const { return byString != nullptr; }
    // "行頭へ追加", "行末から削除": the side's name in messages.
    QString role() const;
    // Whether the side works with its string (always, on the addition page).
    bool usesString() const;
};

// A page's target range: three buttons in a sunken frame.
struct RangeButtons {
    QFrame* frame = nullptr;
    QRadioButton* all = nullptr;
    QRadioButton* toEnd = nullptr;
    QRadioButton* toTop = nullptr;
};

struct SettingPages {
    enum Side { AddHead, AddEnd, DelHead, DelEnd };
    std::array<SettingSide, 4> sides;
    std::span<SettingSide, 2> additionSides() { return std::span<SettingSide, 2>(sides.data(), 2); }
    std::span<SettingSide, 2> deletionSides() { return std::span<SettingSide, 2>(sides.data() + 2, 2); }
    RangeButtons addRange;
    RangeButtons delRange;

    QTabWidget* PageControl = nullptr;
    QWidget* TabSheetAdds = nullptr;
    QWidget* TabSheetDels = nullptr;
    QPushButton* BtnDoAdd = nullptr;
    QPushButton* BtnDoDel = nullptr;

    QWidget* PanelAdderSetsOptions = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* cbAddWithoutEmpty = nullptr;
    QCheckBox* cbWithoutAlreadyAdded = nullptr;
    QWidget* Panel4 = nullptr;
    QCheckBox* cbDelEmptyLine = nullptr;
    QLabel* Label9 = nullptr;

    // ---- The sides' controls under their object names -----------------------
    QFrame*& PanelAddArea = addRange.frame;
    QRadioButton*& rbAddAll = addRange.all;
    QRadioButton*& rbAddToEnd = addRange.toEnd;
    QRadioButton*& rbAddToTop = addRange.toTop;
    QFrame*& PanelDelArea = delRange.frame;
    QRadioButton*& rbDelAll = delRange.all;
    QRadioButton*& rbDelToEnd = delRange.toEnd;
    QRadioButton*& rbDelToTop = delRange.toTop;

    QWidget*& PanelAdderSetsLeft = sides[AddHead].panel;
    QCheckBox*& cbAddLeft = sides[AddHead].box;
    QLabel*& AddLeftLabel1 = sides[AddHead].label;
    QLineEdit*& EditAddLeft = sides[AddHead].field;
    QLabel*& LabelAddLeftBytes = sides[AddHead].counter;
    QLabel*& AddLeftLabel2 = sides[AddHead].unit;
    QPushButton*& BtnHistory1 = sides[AddHead].history;

    QWidget*& PanelAdderSetsRight = sides[AddEnd].panel;
    QCheckBox*& cbAddRight = sides[AddEnd].box;
    QLabel*& AddRightLabel1 = sides[AddEnd].label;
    QLineEdit*& EditAddRight = sides[AddEnd].field;
    QLabel*& LabelAddRightBytes = sides[AddEnd].counter;
    QLabel*& AddRightLabel2 = sides[AddEnd].unit;
    QPushButton*& BtnHistory2 = sides[AddEnd].history;

    QWidget*& PanelDelerSetsLeft = sides[DelHead].panel;
    QCheckBox*& cbDelLeft = sides[DelHead].box;
    QRadioButton*& rbDelSpaceLeft = sides[DelHead].byBlanks;
    QRadioButton*& rbDelNumLeft = sides[DelHead].byCount;
    QLineEdit*& EditDelNumLeft = sides[DelHead].countField;
    QLabel*& DelLeftLabel1 = sides[DelHead].label;
    QRadioButton*& rbDelStringLeft = sides[DelHead].byString;
    QLineEdit*& EditDelStringLeft = sides[DelHead].field;
    QLabel*& LabelDelLeftBytes = sides[DelHead].counter;
    QLabel*& DelLeftLabel2 = sides[DelHead].unit;
    QPushButton*& BtnHistory3 = sides[DelHead].history;

    QWidget*& PanelDelerSetsRight = sides[DelEnd].panel;
    QCheckBox*& cbDelRight = sides[DelEnd].box;
    QRadioButton*& rbDelSpaceRight = sides[DelEnd].byBlanks;
    QRadioButton*& rbDelNumRight = sides[DelEnd].byCount;
    QLineEdit*& EditDelNumRight = sides[DelEnd].countField;
    QLabel*& DelRightLabel1 = sides[DelEnd].label;
    QRadioButton*& rbDelStringRight = sides[DelEnd].byString;
    QLineEdit*& EditDelStringRight = sides[DelEnd].field;
    QLabel*& LabelDelRightBytes = sides[DelEnd].counter;
    QLabel*& DelRightLabel2 = sides[DelEnd].unit;
    QPushButton*& BtnHistory4 = sides[DelEnd].history;

    SettingPages() = default;
    SettingPages(const SettingPages&) = delete;
    SettingPages& operator=(const SettingPages&) = delete;
};

}  // namespace hemlet
