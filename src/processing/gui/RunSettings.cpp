/*
 * Turns the widgets of an addition or deletion page into one request: settings, range and
 * confirmation clauses. Each reader walks its two sides, head before end, skips a side whose box
 * is off, and has the others encoded for the document. A character that cannot be encoded does not
 * stop the reading: the first one stays in the request with its side, and the remaining fields are
 * still filled in.
 */
#include "processing/gui/RunSettings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <string>
#include <string_view>

#include "common/gui/Utf16.h"
#include "settings/core/number_rule.h"
#include "text/cp932.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

namespace {

RangeKind rangeKindOf(const RangeButtons& range)
{
    if (range.toEnd->isChecked())
        return RangeKind::ToEnd;
    if (range.toTop->isChecked())
        return RangeKind::ToTop;
    // Neither button checked counts as All, so there is always a range.
    return RangeKind::All;
}

// A side's string in the encoding, into bytes; in code page 932 the first
// character it cannot hold, when there is one.
std::optional<char32_t> encodeString(const SettingSide& side, TextEncoding encoding, std::string& bytes)
{
    const QString text = side.field->text();
    // UTF-8 takes the field as it is, so only the code page 932 path can report a character.
    if (encoding == TextEncoding::Utf8) {
        bytes = text.toStdString();
        return std::nullopt;
    }
    if (const auto bad = cp932::fromUtf16(unitsOf(text), bytes))
        return bad->codePoint;
    return std::nullopt;
}

// What a deletion side in use takes off, from its mode and the text that mode reads.
CutRule cutRuleOf(const SettingSide& side, TextEncoding encoding, std::optional<UnencodableString>& unencodable)
{
    if (side.byCount->isChecked())
        return CutRule::bytes(wholeNumberOrZero(side.countField->text().toStdString()));
    if (!side.byString->isChecked())
        return CutRule::blanks();
    std::string bytes;
    const auto bad = encodeString(side, encoding, bytes);
    if (!bad)
        return CutRule::string(std::move(bytes));
    // Head is read first and shares this optional with end, so when both strings fail the head's
    // is the one kept.
    if (!unencodable)
        unencodable = UnencodableString{&side, *bad};
    return CutRule::string(side.field->text().toStdString());
}

// A deletion side's clause of the confirmation: "行頭から3文字を削除".
QString deletionClause(const SettingSide& side)
{
    // Modes are tested in cutRuleOf's order, so the clause names the rule that was built; with
    // neither button checked both fall back to blanks.
    QString what = u"空白文字を削除"_s;
    if (side.byCount->isChecked())
        what = side.countField->text() + u"文字を削除"_s;
    else if (side.byString->isChecked())
        what = u"「"_s + side.field->text() + u"」を削除"_s;
    return side.where + u"から"_s + what;
}

}  // namespace

AdditionRequest readAdditionPage(SettingPages& pages, TextEncoding encoding)
{
    AdditionRequest request;
    request.settings.encoding = encoding;
    const auto sides = pages.additionSides();
    // Paired with sides by index: 0 fills head, 1 fills end.
    std::string* const strings[2] = {&request.settings.head, &request.settings.end};
    for (std::size_t i = 0; i < 2; ++i) {
        const SettingSide& side = sides[i];
        if (!side.box->isChecked())
            continue;
        // encodeString runs even when a failure is already held, since it also fills the settings
        // string.
        if (const auto bad = encodeString(side, encoding, *strings[i]); bad && !request.unencodable)
            request.unencodable = UnencodableString{&side, *bad};
        request.clauses << side.where + u"へ「 "_s + side.field->text() + u" 」を追加"_s;
    }
    request.settings.skipEmpty = pages.cbAddWithoutEmpty->isChecked();
    request.settings.skipPresent = pages.cbWithoutAlreadyAdded->isChecked();
    request.range = rangeKindOf(pages.addRange);
    return request;
}

DeletionRequest readDeletionPage(SettingPages& pages, TextEncoding encoding)
{
    DeletionRequest request;
    DeletionSettings& settings = request.settings;
    settings.encoding = encoding;
    const auto sides = pages.deletionSides();
    // A side that is off leaves its optional empty, which differs from a side set to cut blanks.
    std::optional<CutRule>* const rules[2] = {&settings.head, &settings.end};
    for (std::size_t i = 0; i < 2; ++i) {
        const SettingSide& side = sides[i];
        if (!side.box->isChecked())
            continue;
        *rules[i] = cutRuleOf(side, encoding, request.unencodable);
        request.clauses << deletionClause(side);
    }
    settings.emptyLines = pages.cbDelEmptyLine->isChecked();
    if (settings.emptyLines)
        request.clauses << u"空行を削除"_s;
    request.range = rangeKindOf(pages.delRange);
    return request;
}

}  // namespace hemlet
