// A QString as the Qt-free core takes UTF-16.
#pragma once

#include <QString>

#include <string_view>

namespace hemlet {

// The text's UTF-16 code units, without a copy; valid while the text is unchanged.
inline std::u16string_view unitsOf(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace hemlet
