// The coloured texts and the tool bar pictures in a light and in a dark
// colour scheme: the designed colours stay on a light window colour, and on a
// dark one every coloured text reaches WCAG AA contrast (4.5:1) on its background.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include <functional>
#include <memory>

#include "app/Icons.h"
#include "app/VerInfoUnit.h"
#include "common/gui/WidgetHelpers.h"
#include "processing/gui/ProgressUnit.h"
#include "support/MainFormFixture.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), base(0x2a, 0x2a, 0x2a), text(0xee, 0xee, 0xee);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    return p;
}

// One coloured text: its colour and the colour behind it.
struct Shown {
    const char* name;
    QColor text;
    QColor background;
    QColor designed;  // in a light scheme; invalid when it is a palette colour
};

class ColourScheme : public MainFormTest {
protected:
    void TearDown() override
    {
        MainFormTest::TearDown();
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    // Every coloured text of the windows, built under the application's palette.
    std::vector<Shown> colouredTexts()
    {
        std::vector<Shown> shown;
        const auto colours = [](QWidget* w) {
            w->ensurePolished();
            return w->palette();
        };
        auto& f = makeForm();
        const QPalette fileName = colours(f.EditOpeningFileName);
        shown.push_back({"file name", fileName.color(QPalette::Text), QApplication::palette().color(QPalette::Button),
                         QApplication::palette().color(QPalette::Highlight)});

        TVersionForm about(ui);
        const QColor window = QApplication::palette().color(QPalette::Window);
        shown.push_back({"about: version", colours(about.Label2).color(QPalette::WindowText), window, Qt::darkGreen});
        shown.push_back(
            {"about: copyright line", colours(about.Label3).color(QPalette::WindowText), window, QColor(0, 0, 128)});
        shown.push_back({"about: web link", colours(about.Label6).color(QPalette::WindowText), window, Qt::blue});
        shown.push_back({"about: mail link", colours(about.Label8).color(QPalette::WindowText), window, Qt::blue});

        TProgressForm progress(ui);
        shown.push_back({"fast-mode notice", colours(progress.LabelSpeedAnnounce).color(QPalette::WindowText), window,
                         QColor(0x80, 0, 0)});

        // The settings fields, active and inactive, and a counter turned red.
        QLineEdit* active = f.EditAddLeft;
        QLineEdit* inactive = f.EditDelStringLeft;
        shown.push_back({"active field", active->palette().color(QPalette::Text),
                         active->palette().color(QPalette::Base), QColor()});
        shown.push_back({"inactive field", inactive->palette().color(QPalette::Text),
                         inactive->palette().color(QPalette::Base), QColor()});
        f.EditAddLeft->setText(u"😀"_s);
        shown.push_back({"counter of a character outside code page 932",
                         f.LabelAddLeftBytes->palette().color(QPalette::WindowText), window, Qt::red});
        return shown;
    }
};

TEST_F(ColourScheme, LightSchemeKeepsTheDesignedColours)
{
    QApplication::setPalette(QApplication::style()->standardPalette());
    for (const Shown& s : colouredTexts()) {
        SCOPED_TRACE(s.name);
        if (s.designed.isValid())
            EXPECT_EQ(s.text.name(), s.designed.name());
        else
            EXPECT_GE(contrastRatio(s.text, s.background), 4.5);
    }
}

TEST_F(ColourScheme, DarkSchemeMakesEveryColouredTextReadable)
{
    QApplication::setPalette(darkPalette());
    const auto shown = colouredTexts();
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.name);
        EXPECT_GE(contrastRatio(s.text, s.background), 4.5)
            << s.text.name().toStdString() << " on " << s.background.name().toStdString();
    }
    // Links stay the palette's link colour's hue, and the fields still look different.
    EXPECT_EQ(shown[3].text.hue(), QColor(0x2a, 0x82, 0xda).hue());
    EXPECT_NE(shown[6].background, shown[7].background);
}

// An inactive field is drawn as Qt draws a disabled one: on the scheme's
// disabled field colour (a dark scheme's own; a light one's is the page's,
// the colour of the panel behind), or the page's where the scheme gives
// disabled fields no colour of their own; its text stays as legible as an
// active field's.
TEST_F(ColourScheme, InactiveFieldsTakeTheSchemesDisabledFieldColour)
{
    QPalette ownDisabled = darkPalette();
    ownDisabled.setColor(QPalette::Disabled, QPalette::Base, QColor(0x3c, 0x3c, 0x3c));
    ownDisabled.setColor(QPalette::Disabled, QPalette::Text, QColor(0x90, 0x90, 0x90));
    const QPalette light = QApplication::style()->standardPalette();
    const struct {
        const char* name;
        QPalette palette;
        QColor inactive;
    } cases[] = {
        {"dark, its own disabled fields", ownDisabled, QColor(0x3c, 0x3c, 0x3c)},
        {"dark, no disabled colours", darkPalette(), darkPalette().color(QPalette::Window)},
        {"light", light, light.color(QPalette::Disabled, QPalette::Base)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setPalette(c.palette);
        auto& f = makeForm();
        const QPalette active = f.EditAddLeft->palette(), inactive = f.EditDelStringLeft->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            EXPECT_EQ(inactive.color(group, QPalette::Base).name(), c.inactive.name());
            EXPECT_EQ(active.color(group, QPalette::Base).name(), c.palette.color(group, QPalette::Base).name());
            EXPECT_GE(contrastRatio(inactive.color(group, QPalette::Text), inactive.color(group, QPalette::Base)), 4.5);
        }
        form.reset();
    }
    EXPECT_EQ(light.color(QPalette::Disabled, QPalette::Base), light.color(QPalette::Window))
        << "the light scheme's inactive field is the page's colour";
}

TEST_F(ColourScheme, ContrastFollowsTheWcagFormula)
{
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    // A colour already legible is kept; one too dark on a dark window is lightened, hue kept.
    EXPECT_EQ(legibleOn(Qt::white, Qt::black), QColor(Qt::white));
    const QColor maroon = legibleOn(QColor(0x80, 0, 0), QColor(0x35, 0x35, 0x35));
    EXPECT_GE(contrastRatio(maroon, QColor(0x35, 0x35, 0x35)), 4.5);
    EXPECT_EQ(maroon.hue(), 0);
}

// Share of the picture's outline that can hardly be told from the window
// colour: its solid pixels next to a transparent one, where the picture meets
// the background.
double hiddenOutline(const QImage& image, const QColor& window)
{
    const auto clear = [&](int x, int y) {
        return x < 0 || y < 0 || x >= image.width() || y >= image.height() || image.pixelColor(x, y).alpha() < 128;
    };
    int outline = 0, hidden = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 200 || !(clear(x - 1, y) || clear(x + 1, y) || clear(x, y - 1) || clear(x, y + 1)))
                continue;
            ++outline;
            if (contrastRatio(c, window) < 2.0)
                ++hidden;
        }
    return outline == 0 ? 1.0 : double(hidden) / outline;
}

TEST_F(ColourScheme, PicturesStrokesFollowThePalette)
{
    const QPalette light = QApplication::style()->standardPalette();
    const QPalette dark = darkPalette();
    // On a light window the designed colours stay (the life ring's white
    // stripes fade into it by design); on a dark one every outline shows.
    for (int index = 0; index < 14; ++index) {
        SCOPED_TRACE(index);
        const QImage onDark = commandPicture(index, 32, dark).toImage();
        EXPECT_LT(hiddenOutline(onDark, dark.color(QPalette::Window)), 0.05);
    }
    // The scissors' blades are black on a light window and the palette's text colour on a dark one.
    const auto hasColour = [](const QImage& image, const QColor& colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasColour(commandPicture(4, 32, light).toImage(), QColor(40, 40, 40)));
    EXPECT_TRUE(hasColour(commandPicture(4, 32, dark).toImage(), dark.color(QPalette::WindowText)));

    // The tool bar's icons draw in the application's palette when shown.
    QApplication::setPalette(dark);
    const QImage shown = commandIcon(4).pixmap(32, 32).toImage();
    EXPECT_TRUE(hasColour(shown, dark.color(QPalette::WindowText)));
}

}  // namespace
