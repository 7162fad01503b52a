// The error box's text, shared by every window.
#include <QString>
#include <gtest/gtest.h>

#include "common/gui/ErrorBox.h"

using namespace hemlet;
using namespace Qt::Literals::StringLiterals;

namespace {

TEST(ErrorBox, AppendsAFullStopAfterACharacterGreaterThanIt)
{
    // The last UTF-16 unit decides: "/" (0x2F) is just above "." (0x2E) and gains a stop, while a
    // space (0x20) and a comma (0x2C) do not. The full-width stop (0x3002) and the emoji's low
    // surrogate (0xDE00) are above it too, so both gain one.
    const struct {
        QString message;
        QString shown;
    } cases[] = {
        {u"ファイル a.txt は開けません"_s, u"ファイル a.txt は開けません."_s},
        {u"ends with a stop."_s, u"ends with a stop."_s},
        {u"ends with a letter"_s, u"ends with a letter."_s},
        {u"ends with a comma,"_s, u"ends with a comma,"_s},  // "," is below "."
        {u"ends with a space "_s, u"ends with a space "_s},
        {u"slash/"_s, u"slash/."_s},
        {u"full-width stop。"_s, u"full-width stop。."_s},
        {u"emoji 😀"_s, u"emoji 😀."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(errorBoxText(c.message), c.shown);
    }
}

}  // namespace
