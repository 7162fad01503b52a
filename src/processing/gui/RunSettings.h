// A run's page read once, into the values the run works with: the core's
// settings (strings in the document's encoding), the range the buttons
// choose, and the clauses the confirmation names.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "processing/core/line_rules.h"
#include "processing/core/run_range.h"
#include "settings/gui/SettingPages.h"

namespace hemlet {

// A side whose string holds a character code page 932 cannot hold, and the first such character.
struct UnencodableString {
    const SettingSide* side = nullptr;
    char32_t codePoint = 0;
};

// What both runs read besides their settings.
struct RunRequest {
    RangeKind range = RangeKind::All;
    QStringList clauses;  // the confirmation's, in order: "行頭へ「 S 」を追加", "行頭から3文字を削除", "空行を削除"
    // Set when a string in use cannot be encoded: then there is no run.
    std::optional<UnencodableString> unencodable;
};

struct AdditionRequest : RunRequest {
    AdditionSettings settings;  // a side that is off has no string
};

// The addition page as it stands (after its empty sides were switched off),
// for a document in the encoding: a UTF-8 string is what the field holds.
AdditionRequest readAdditionPage(SettingPages& pages, TextEncoding encoding);

struct DeletionRequest : RunRequest {
    // A string that cannot be encoded stands here as its UTF-8, which tells
    // as well whether it is empty: the missing strings and counts are named
    // before it is.
    DeletionSettings settings;
};

DeletionRequest readDeletionPage(SettingPages& pages, TextEncoding encoding);

}  // namespace hemlet
