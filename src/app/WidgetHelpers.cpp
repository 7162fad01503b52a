/*
 * Builds the interface font, sized in pixels; Qt takes the first family in the list that is
 * installed.
 */
#include "app/WidgetHelpers.h"

#include <QStringList>

namespace hemlet {

QFont interfaceFont(int pixels)
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("sans-serif")});
    font.setPixelSize(pixels);
    return font;
}

}  // namespace hemlet
