/*
 * Maps a target choice to inclusive line numbers; an unlisted kind yields 1 to 0, which is empty.
 */
#include "processing/core/run_range.h"

namespace hemlet {

LineRange rangeFor(RangeKind kind, long lineCount, long caretLine)
{
    switch (kind) {
    case RangeKind::All: return {1, lineCount};
    case RangeKind::ToEnd: return {caretLine, lineCount};
    case RangeKind::ToTop: return {1, caretLine};
    }
    return {1, 0};
}

}  // namespace hemlet
