#include "settings/gui/SettingCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include "common/gui/ErrorBox.h"
#include "common/gui/OneLineField.h"
#include "common/gui/Utf16.h"
#include "common/gui/WidgetHelpers.h"
#include "settings/core/number_rule.h"
#include "text/cp932.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

QString SettingSide::role() const { return where + (deletes() ? u"から削除"_s : u"へ追加"_s); }

bool SettingSide::usesString() const { return !deletes() || byString->isChecked(); }

namespace {

// An inactive field looks as Qt draws a disabled one, on the scheme's
// disabled field colour (in a light scheme the page's); where the scheme has
// none of its own, on the page's. It stays enabled and
// editable, its text as legible as ever, since typing into it is how its
// option gets switched on.
void setFieldActive(QLineEdit* field, bool active)
{
    QPalette palette = QApplication::palette(field);
    if (!active) {
        QColor inactive = palette.color(QPalette::Disabled, QPalette::Base);
        if (inactive == palette.color(QPalette::Active, QPalette::Base))
            inactive = QApplication::palette().color(QPalette::Window);
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Base, inactive);
    }
    field->setPalette(palette);
}

// A counter shows its field's bytes in the document's encoding. In code page
// 932 it turns red, and its tool tip names the character, while its field
// holds a character that cannot be written in it: a run would refuse that
// string, and the count alone would not say why.
void showCount(QLabel* counter, const QString& text, TextEncoding encoding)
{
    std::optional<cp932::Unencodable> bad;
    const std::size_t bytes =
        encoding == TextEncoding::Utf8 ? std::size_t(text.toUtf8().size()) : cp932::byteLength(unitsOf(text), &bad);
    counter->setText(QString::number(bytes));
    QPalette palette = QApplication::palette(counter);
    if (bad) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::WindowText, schemeTextColour(palette, Qt::red, Qt::red));
        counter->setToolTip(u"コードページ932（Shift-JIS）で表せない文字があります：%1"_s.arg(
            QString::fromStdString(cp932::describeCodePoint(bad->codePoint))));
    } else {
        counter->setToolTip(QString());
    }
    counter->setPalette(palette);
}

// The count a count field holds, or nothing when the rule refuses its text; a
// character outside code page 932 refuses it as any other stray character.
std::optional<std::int32_t> wholeNumberInField(const QString& text)
{
    std::string bytes;
    if (cp932::fromUtf16(unitsOf(text), bytes))
        return std::nullopt;
    return readWholeNumber(bytes);
}

QLabel* byteCounter(const char* name)
{
    auto* label = named(new QLabel(QStringLiteral("0")), name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(28);
    return label;
}

QLabel* unitLabel(const char* name)
{
    auto* label = named(new QLabel(QStringLiteral("文字")), name);
    label->setFont(interfaceFont(10));
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

QWidget* counterColumn(QLabel* counter, QLabel* unit)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(counter);
    layout->addWidget(unit);
    return column;
}

QWidget* row(const char* name)
{
    auto* widget = named(new QWidget, name);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    return widget;
}

// A page's rows: its two sides, each above a line, then its options.
QWidget* pageBody(std::span<SettingSide, 2> sides, QWidget* options)
{
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const SettingSide& side : sides) {
        rows->addWidget(side.panel);
        rows->addWidget(separatorLine(QFrame::HLine));
    }
    rows->addWidget(options);
    rows->addStretch(1);
    return body;
}

QPushButton* runButton(const char* name, QAction* command)
{
    auto* button = named(new QPushButton(u"実行(&D)"_s), name);
    makeButtonFollowCommand(button, command);
    return button;
}

// The object names of a side's controls; the mode names are null on the
// addition page.
struct SideNames {
    bool head;
    const char* panel;
    const char* box;
    const char* label;
    const char* field;
    const char* counter;
    const char* unit;
    const char* history;
    const char* byBlanks = nullptr;
    const char* byCount = nullptr;
    const char* countField = nullptr;
    const char* byString = nullptr;
};

// clang-format off
const SideNames kSideNames[] = {
    {true, "PanelAdderSetsLeft", "cbAddLeft", "AddLeftLabel1", "EditAddLeft", "LabelAddLeftBytes", "AddLeftLabel2",
     "BtnHistory1"},
    {false, "PanelAdderSetsRight", "cbAddRight", "AddRightLabel1", "EditAddRight", "LabelAddRightBytes",
     "AddRightLabel2", "BtnHistory2"},
    {true, "PanelDelerSetsLeft", "cbDelLeft", "DelLeftLabel1", "EditDelStringLeft", "LabelDelLeftBytes",
     "DelLeftLabel2", "BtnHistory3", "rbDelSpaceLeft", "rbDelNumLeft", "EditDelNumLeft", "rbDelStringLeft"},
    {false, "PanelDelerSetsRight", "cbDelRight", "DelRightLabel1", "EditDelStringRight", "LabelDelRightBytes",
     "DelRightLabel2", "BtnHistory4", "rbDelSpaceRight", "rbDelNumRight", "EditDelNumRight", "rbDelStringRight"},
};
// clang-format on

// One side's row: check box, (the deletion's modes and count,) the string
// field, its counter and the history button.
SettingSide buildSide(const SideNames& n)
{
    SettingSide s;
    s.where = n.head ? u"行頭"_s : u"行末"_s;
    const bool deletes = n.byString != nullptr;
    s.panel = row(n.panel);
    auto* layout = static_cast<QHBoxLayout*>(s.panel->layout());
    s.box = named(new QCheckBox((s.where + (deletes ? u"から削除"_s : u"へ追加"_s)) + (n.head ? u"(&L)"_s : u"(&R)"_s)),
                  n.box);
    s.box->setChecked(!deletes);
    s.box->setMinimumWidth(110);
    layout->addWidget(s.box);
    if (deletes) {
        s.byBlanks = named(new QRadioButton(u"空白文字"_s), n.byBlanks);
        s.byBlanks->setChecked(true);
        s.byBlanks->setToolTip(s.where + u"にある半角スペースやタブを削除します。（全角は対象外）"_s);
        s.byCount = named(new QRadioButton(u"指定文字数："_s), n.byCount);
        s.byCount->setToolTip(s.where + u"から指定バイト数を切り捨てます。"_s);
        s.countField = named(new QLineEdit, n.countField);
        s.countField->setFixedWidth(36);
        s.countField->setToolTip(u"（※文字数は半角を基準に考えるので注意）"_s);
        s.countField->setAccessibleName(s.where + u"から削除 指定文字数"_s);
        s.label = named(new QLabel(u"文字"_s), n.label);
        s.byString = named(new QRadioButton(u"該当文字："_s), n.byString);
        s.byString->setToolTip(s.where + u"に該当文字が存在したら、その文字を削除します。"_s);
        for (QWidget* w : std::initializer_list<QWidget*>{s.byBlanks, s.byCount, s.countField, s.label, s.byString})
            layout->addWidget(w);
    } else {
        s.label = named(new QLabel(u"追加文字列："_s), n.label);
        layout->addWidget(s.label);
    }
    s.field = named(new QLineEdit, n.field);
    // A history entry of any length fits whole (Qt's default cuts at 32,767).
    s.field->setMaxLength(INT_MAX);
    // Named by the side and the caption in front of the field (a radio button
    // on the deletion page, which cannot be a buddy).
    if (deletes) {
        s.field->setAccessibleName(s.where + u"から削除 該当文字"_s);
    } else {
        s.label->setBuddy(s.field);
        s.field->setAccessibleName(s.where + u"へ追加 追加文字列"_s);
    }
    holdOneLine(s.field);
    s.counter = byteCounter(n.counter);
    s.unit = unitLabel(n.unit);
    s.history = named(new QPushButton(n.head ? u"履歴(&1)"_s : u"履歴(&2)"_s), n.history);
    s.history->setToolTip(u"履歴から入力"_s);
    s.history->setFixedWidth(60);
    layout->addWidget(s.field, 1);
    layout->addWidget(counterColumn(s.counter, s.unit));
    layout->addWidget(s.history);
    return s;
}

// The sunken frame of a page's target range ("Add" or "Del" in its names):
// its three buttons form one group.
RangeButtons buildRange(const char* page)
{
    const auto name = [page](const char* pattern) { return QString::fromLatin1(pattern).arg(QLatin1String(page)); };
    RangeButtons r;
    r.frame = new QFrame;
    r.frame->setObjectName(name("Panel%1Area"));
    r.frame->setFrameShape(QFrame::Panel);
    r.frame->setFrameShadow(QFrame::Sunken);
    auto* layout = new QHBoxLayout(r.frame);
    layout->setContentsMargins(4, 1, 4, 1);
    r.all = new QRadioButton(u"全体"_s);
    r.toEnd = new QRadioButton(u"現在行以降"_s);
    r.toTop = new QRadioButton(u"現在行まで"_s);
    r.all->setObjectName(name("rb%1All"));
    r.toEnd->setObjectName(name("rb%1ToEnd"));
    r.toTop->setObjectName(name("rb%1ToTop"));
    r.all->setChecked(true);
    r.all->setToolTip(u"カーソル位置に関係なく最初から最後までを対象とします。"_s);
    r.toEnd->setToolTip(u"カーソルのある行から開始して、ファイルの最後までを対象とします。"_s);
    r.toTop->setToolTip(u"1行目からカーソルのある行までを対象とします。"_s);
    for (auto* rb : {r.all, r.toEnd, r.toTop})
        layout->addWidget(rb);
    return r;
}

// A setting page: its rows on the left, and on the right a column 102 pixels
// wide with the page's run button near its foot.
QWidget* settingPage(const char* name, QWidget* body, const char* columnName, QPushButton* runButton)
{
    auto* page = named(new QWidget, name);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    auto* column = named(new QWidget, columnName);
    column->setFixedWidth(102);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->addStretch(1);
    runButton->setFixedSize(75, 25);
    columnLayout->addWidget(runButton, 0, Qt::AlignHCenter);
    pageLayout->addWidget(body, 1);
    pageLayout->addWidget(separatorLine(QFrame::VLine));
    pageLayout->addWidget(column);
    return page;
}

}  // namespace

SettingCommands::SettingCommands(Ui& ui, QWidget* owner, SettingPages& pages, const PageCommands& commands)
    : ui_(ui), owner_(owner), pages_(pages), commands_(commands)
{
    for (std::size_t i = 0; i < pages_.sides.size(); ++i)
        pages_.sides[i] = buildSide(kSideNames[i]);
    pages_.PageControl = named(new QTabWidget, "PageControl");
    buildAdditionPage();
    buildDeletionPage();
    pages_.PageControl->addTab(pages_.TabSheetAdds, u"行頭・行末へ追加"_s);
    pages_.PageControl->addTab(pages_.TabSheetDels, u"行頭・行末から削除"_s);
    pages_.cbWithoutAlreadyAdded->setToolTip(
        QStringLiteral("追加しようとしている文字列が既に存在する行へは、追加しないようにします。\n\n"
                       "※行頭に追加する文字が『行頭に存在』する場合、行末に追加する文字が\n"
                       "『行末に存在』する場合のみ該当します。\n"
                       "※例えば、行頭に追加する文字が、行頭以外の場所にある場合は、除外の\n"
                       "対象にはなりません。"));
    connectControls();
}

void SettingCommands::buildAdditionPage()
{
    SettingPages& p = pages_;
    p.PanelAdderSetsOptions = row("PanelAdderSetsOptions");
    auto* options = static_cast<QHBoxLayout*>(p.PanelAdderSetsOptions->layout());
    p.Label3 = named(new QLabel(u"対象(&A)："_s), "Label3");
    p.addRange = buildRange("Add");
    p.Label3->setBuddy(p.rbAddAll);
    p.Label1 = named(new QLabel(u"除外："_s), "Label1");
    p.cbAddWithoutEmpty = named(new QCheckBox(u"空行(&K)"_s), "cbAddWithoutEmpty");
    p.cbAddWithoutEmpty->setToolTip(u"1文字も存在しない行には追加しないようにします。"_s);
    p.cbWithoutAlreadyAdded = named(new QCheckBox(u"指定文字列が既にある行(&P)"_s), "cbWithoutAlreadyAdded");
    options->addWidget(p.Label3);
    options->addWidget(p.PanelAddArea);
    options->addSpacing(12);
    options->addWidget(p.Label1);
    options->addWidget(p.cbAddWithoutEmpty);
    options->addWidget(p.cbWithoutAlreadyAdded);
    options->addStretch(1);

    p.BtnDoAdd = runButton("BtnDoAdd", commands_.doAdds);
    p.TabSheetAdds = settingPage("TabSheetAdds", pageBody(p.additionSides(), p.PanelAdderSetsOptions),
                                 "PanelAdderSetsCtrls", p.BtnDoAdd);
}

void SettingCommands::buildDeletionPage()
{
    SettingPages& p = pages_;
    p.Panel4 = row("Panel4");
    auto* options = static_cast<QHBoxLayout*>(p.Panel4->layout());
    p.cbDelEmptyLine = named(new QCheckBox(u"空行を削除(&K)"_s), "cbDelEmptyLine");
    p.Label9 = named(new QLabel(u"対象(&A)："_s), "Label9");
    p.delRange = buildRange("Del");
    p.Label9->setBuddy(p.rbDelAll);
    options->addWidget(p.cbDelEmptyLine);
    options->addWidget(separatorLine(QFrame::VLine));
    options->addWidget(p.Label9);
    options->addWidget(p.PanelDelArea);
    options->addStretch(1);

    p.BtnDoDel = runButton("BtnDoDel", commands_.doDels);
    p.TabSheetDels =
        settingPage("TabSheetDels", pageBody(p.deletionSides(), p.Panel4), "PanelDelerSetsCtrls", p.BtnDoDel);
}

void SettingCommands::connectControls()
{
    // toggled and textChanged, not clicked and textEdited: a change made by
    // code (the history picker, the runs, these handlers) counts as a user's.
    const auto onToggle = [this](QAbstractButton* button, bool onlyWhenChecked) {
        wire(ui_, owner_, button, &QAbstractButton::toggled, [this, button, onlyWhenChecked] {
            if (!onlyWhenChecked || button->isChecked())
                showControlStates();
        });
    };
    for (SettingSide& side : pages_.sides) {
        onToggle(side.box, false);
        if (side.deletes())
            for (QRadioButton* mode : {side.byBlanks, side.byCount, side.byString})
                onToggle(mode, true);
        QLineEdit* field = side.field;
        wire(ui_, owner_, field, &QLineEdit::textChanged, [this, field] { countField(field); });
        if (QLineEdit* count = side.countField)
            wire(ui_, owner_, count, &QLineEdit::textChanged, [this, count] { checkCountField(count); });
    }
    onToggle(pages_.cbDelEmptyLine, false);
    wire(ui_, owner_, pages_.PageControl, &QTabWidget::currentChanged, [this] { changePage(pages_.PageControl); });
}

void SettingCommands::showControlStates()
{
    // Whether a side of the page is on, page by page.
    const auto showSides = [](std::span<SettingSide, 2> sides) {
        bool anyOn = false;
        for (const SettingSide& s : sides) {
            const bool on = s.box->isChecked();
            anyOn = anyOn || on;
            for (QWidget* control :
                 std::initializer_list<QWidget*>{s.label, s.unit, s.counter, s.byBlanks, s.byCount, s.byString})
                if (control)
                    control->setEnabled(on);
            setFieldActive(s.field, on && s.usesString());
            if (s.countField)
                setFieldActive(s.countField, on && s.byCount->isChecked());
        }
        return anyOn;
    };
    commands_.doAdds->setEnabled(showSides(pages_.additionSides()));
    const bool deletes = showSides(pages_.deletionSides());
    // While hidden, Qt reports the command disabled whatever is set here; the
    // value set here returns when the page change shows it again.
    commands_.doDels->setEnabled(pages_.cbDelEmptyLine->isChecked() || deletes);
}

void SettingCommands::countField(QObject* field)
{
    for (SettingSide& s : pages_.sides) {
        if (field != s.field)
            continue;
        showCount(s.counter, s.field->text(), encoding_);
        // Also when the edit emptied the field: this handler never switches anything off.
        if (s.byString)
            s.byString->setChecked(true);
        s.box->setChecked(true);
    }
    showControlStates();
}

void SettingCommands::useEncoding(TextEncoding encoding)
{
    if (encoding == encoding_)
        return;
    encoding_ = encoding;
    for (SettingSide& s : pages_.sides)
        showCount(s.counter, s.field->text(), encoding_);
}

void SettingCommands::checkCountField(QObject* field)
{
    for (SettingSide& s : pages_.sides) {
        if (!s.countField || field != s.countField || s.countField->text().isEmpty())
            continue;
        const auto count = wholeNumberInField(s.countField->text());
        // Silently: the new text runs this handler again, which accepts it.
        if (!count || *count == -1)
            s.countField->setText(u"1"_s);
        s.byCount->setChecked(true);
        s.box->setChecked(true);
    }
    showControlStates();
}

void SettingCommands::changePage(QObject* sender)
{
    if (sender == commands_.checkAdd)
        pages_.PageControl->setCurrentWidget(pages_.TabSheetAdds);
    else if (sender == commands_.checkDel)
        pages_.PageControl->setCurrentWidget(pages_.TabSheetDels);

    const bool adds = pages_.PageControl->currentWidget() == pages_.TabSheetAdds;
    // Both run commands carry Ctrl+G; a hidden command holds no key, so the
    // key always belongs to the run of the page shown. Hide before showing so
    // that the two are never enabled together.
    (adds ? commands_.doDels : commands_.doAdds)->setVisible(false);
    (adds ? commands_.doAdds : commands_.doDels)->setVisible(true);
    commands_.checkAdd->setChecked(adds);
    commands_.checkDel->setChecked(!adds);
}

}  // namespace hemlet
