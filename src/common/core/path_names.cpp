#include "common/core/path_names.h"

#include "text/cp932.h"
#include "text/utf8.h"

namespace hemlet::files {

std::string readablePath(std::string_view nativePath)
{
    // Names are judged one by one: a Shift_JIS name in a UTF-8 folder keeps the
    // folder readable. "/" is never the second byte of a code page 932 pair.
    std::string shown;
    shown.reserve(nativePath.size());
    std::size_t start = 0;
    while (start <= nativePath.size()) {
        std::size_t slash = nativePath.find('/', start);
        if (slash == std::string_view::npos)
            slash = nativePath.size();
        const std::string_view name = nativePath.substr(start, slash - start);
        if (utf8::firstInvalid(name) == std::string_view::npos)
            shown += name;
        else
            cp932::appendUtf8(name, shown);
        if (slash < nativePath.size())
            shown += '/';
        start = slash + 1;
    }
    return shown;
}

}  // namespace hemlet::files
