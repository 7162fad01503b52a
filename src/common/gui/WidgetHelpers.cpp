/*
 * Builds the shared font, separator and command buttons, and picks text colours that stay readable
 * on the palette's background. The colour functions all rest on one luminance measure:
 * schemeTextColour asks isDarkScheme which colour applies, and only in a dark scheme passes it to
 * legibleOn, which tries lightness after lightness against contrastRatio. They keep no state
 * between calls.
 */
#include "common/gui/WidgetHelpers.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QPushButton>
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

QFrame* separatorLine(QFrame::Shape shape)
{
    // Created without a parent: the caller's layout or widget has to take ownership.
    auto* line = new QFrame;
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void makeButtonFollowCommand(QPushButton* button, QAction* command)
{
    auto sync = [button, command] {
        button->setEnabled(command->isEnabled());
        button->setVisible(command->isVisible());
        button->setToolTip(command->toolTip());
    };
    // QAction::changed reports later changes only, so the present state is copied once here.
    sync();
    // The button is the context object, so the connection ends with it and sync never touches a
    // deleted button.
    QObject::connect(command, &QAction::changed, button, sync);
    QObject::connect(button, &QPushButton::clicked, command, [command] { command->trigger(); });
}

namespace {

double luminance(const QColor& c)
{
    // Undoes the sRGB transfer curve, since the weights below apply to linear light.
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Ordering by max and min makes the arguments interchangeable; white and black give 1.05 /
    // 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDarkScheme(const QPalette& palette)
{
    return luminance(palette.color(QPalette::Window)) < luminance(palette.color(QPalette::WindowText));
}

QColor legibleOn(const QColor& wanted, const QColor& background, double ratio)
{
    if (contrastRatio(wanted, background) >= ratio)
        return wanted;
    // Lightness moves away from the background's in small steps, hue and
    // saturation kept; white or black at the end reach any ratio up to 21
    // wherever the background allows.
    const bool lighter = luminance(background) < 0.18;
    QColor c = wanted.toHsl();
    const float hue = c.hslHueF();
    const float saturation = c.hslSaturationF();
    for (float l = c.lightnessF(); lighter ? l <= 1.0f : l >= 0.0f; l += lighter ? 0.01f : -0.01f) {
        c = QColor::fromHslF(hue, saturation, std::clamp(l, 0.0f, 1.0f)).toRgb();
        if (contrastRatio(c, background) >= ratio)
            return c;
    }
    // At a background luminance of 0.18 white gives 1.05 / 0.23 = 4.57 and black 0.23 / 0.05 =
    // 4.6, so the default 4.5 is met on either side; a higher ratio may not be.
    return lighter ? QColor(Qt::white) : QColor(Qt::black);
}

QColor schemeTextColour(const QPalette& palette, const QColor& onLight, const QColor& onDark,
                        QPalette::ColorRole background)
{
    if (!isDarkScheme(palette))
        return onLight;
    return legibleOn(onDark, palette.color(background));
}

}  // namespace hemlet
