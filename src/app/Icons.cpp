/*
 * Draws the program's command pictures and its own icon in code, stroke by stroke. A command icon
 * is an engine that holds just an index; when Qt asks it for a pixmap, render clears a square,
 * scales it to a grid of 16 units and lets draw paint the picture in the application's palette of
 * that moment. Inks, built from the palette, decides which strokes change in a dark scheme.
 * commandPicture takes the same path with the caller's palette, while applicationIcon paints fixed
 * colours on a grid of 32 units.
 */
#include "app/Icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include "common/gui/WidgetHelpers.h"

namespace hemlet {

namespace {

// The colours of the strokes. In a light scheme the pictures keep their
// own colours; in a dark one their black strokes take the palette's text
// colour and coloured strokes drawn on the background are made light enough
// to be seen there (3:1, WCAG's ratio for graphics).
struct Inks {
    bool dark = false;
    QColor window;
    QColor text;

    explicit Inks(const QPalette& palette)
        : dark(isDarkScheme(palette)),
          window(palette.color(QPalette::Window)),
          text(palette.color(QPalette::WindowText))
    {
    }
    // For outlines that are nearly black: on a dark window they would vanish, so the text colour
    // replaces them outright.
    QColor line(const QColor& own) const { return dark ? text : own; }
    // For strokes whose hue carries meaning, such as green for adding and red for deleting: the
    // colour is adjusted against the window instead of being replaced by the text colour.
    QColor mark(const QColor& own) const { return dark ? legibleOn(own, window, 3.0) : own; }
};

// A sheet with its top right corner cut off by 4 units: for r = (2.5, 1.5, 11, 13) the cut runs
// from (9.5, 1.5) to (13.5, 5.5). The paper is white in both schemes; only the outline follows the
// ink.
void page(QPainter& p, const Inks& ink, const QRectF& r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 4, r.top());
    path.lineTo(r.right(), r.top() + 4);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(ink.line(QColor(60, 60, 60)), 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

// Meant for the white of a page, so the grey needs no Inks. With r.top() at 1.5 and a count of 4
// the lines lie at 6, 8.5, 11 and 13.5, the last just above the page's bottom edge at 14.5.
void textLines(QPainter& p, const QRectF& r, int count)
{
    p.setPen(QPen(QColor(120, 120, 120), 1));
    for (int i = 0; i < count; ++i) {
        const qreal y = r.top() + 4.5 + i * 2.5;
        p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.right() - 2.5, y));
    }
}

void floppy(QPainter& p, const Inks& ink)
{
    p.setPen(QPen(ink.mark(QColor(20, 40, 110)), 1));
    p.setBrush(QColor(50, 90, 190));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(3.5, 9.5, 9, 5));
}

void roundBadge(QPainter& p, const Inks& ink, const QColor& colour, const QString& letter)
{
    p.setPen(QPen(ink.mark(colour.darker(140)), 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    QFont f;
    // A pixel size counts in the painter's 16-unit grid and so grows with the picture: at size 32
    // the letter is set at 22 pixels.
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, letter);
}

// The index is the picture number given to addCommand, so renumbering a case changes the picture
// of a command there. A number without a case leaves the pixmap transparent.
void draw(QPainter& p, const Inks& ink, int index)
{
    switch (index) {
    case 0:  // new
        page(p, ink, QRectF(2.5, 1.5, 11, 13));
        break;
    case 1: {  // open
        p.setPen(QPen(ink.mark(QColor(140, 100, 10)), 1));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
        p.setBrush(QColor(255, 225, 120));
        QPolygonF lid({QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)});
        p.drawPolygon(lid);
        break;
    }
    case 2:  // save
        floppy(p, ink);
        break;
    case 3:  // save as
        floppy(p, ink);
        p.setPen(QPen(ink.mark(QColor(200, 60, 20)), 2));
        p.drawLine(QPointF(9, 14), QPointF(15, 8));
        break;
    case 4:  // cut
        p.setPen(QPen(ink.line(QColor(40, 40, 40)), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(4, 1.5), QPointF(10.5, 10));
        p.drawLine(QPointF(12, 1.5), QPointF(5.5, 10));
        p.setPen(QPen(ink.mark(QColor(200, 30, 30)), 1.5));
        p.drawEllipse(QRectF(2, 10, 4, 4));
        p.drawEllipse(QRectF(10, 10, 4, 4));
        break;
    case 5:  // copy
        page(p, ink, QRectF(1.5, 1.5, 9, 10));
        page(p, ink, QRectF(5.5, 4.5, 9, 10));
        break;
    case 6:  // paste
        p.setPen(QPen(ink.mark(QColor(90, 60, 20)), 1));
        p.setBrush(QColor(190, 140, 70));
        p.drawRect(QRectF(1.5, 2.5, 10, 12));
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(QRectF(4.5, 1.5, 4, 2));
        page(p, ink, QRectF(6.5, 6.5, 8, 8));
        break;
    case 7: {  // undo
        p.setPen(QPen(ink.mark(QColor(30, 90, 170)), 2));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: this
        // one starts at the top (90) and runs 230 degrees clockwise to the lower left (-140).
        p.drawArc(QRectF(3, 4, 10, 9), 90 * 16, -230 * 16);
        p.setBrush(ink.mark(QColor(30, 90, 170)));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(1, 4.5), QPointF(7, 1), QPointF(7, 8)}));
        break;
    }
    case 8:  // addition settings
    case 9:  // deletion settings
        page(p, ink, QRectF(4.5, 1.5, 10, 13));
        textLines(p, QRectF(6, 1.5, 9, 13), 4);
        p.setPen(QPen(ink.mark(index == 8 ? QColor(20, 150, 40) : QColor(200, 30, 30)), 2));
        // The bar alone is the minus of the deletion picture; the addition picture crosses it at
        // (3.5, 8) to make a plus.
        p.drawLine(QPointF(0.5, 8), QPointF(6.5, 8));
        if (index == 8)
            p.drawLine(QPointF(3.5, 5), QPointF(3.5, 11));
        break;
    case 10:  // revert to the text as loaded: a life ring
        p.setPen(QPen(ink.mark(QColor(200, 30, 30)), 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 10, 10));
        p.setPen(QPen(Qt::white, 4));
        // White segments of 30 degrees start at 30, 120, 210 and 300, which centres them on the
        // diagonals. Their pen is as wide as the ring's, so they cover the red from edge to edge.
        for (int a = 0; a < 4; ++a)
            p.drawArc(QRectF(3, 3, 10, 10), (a * 90 + 30) * 16, 30 * 16);
        break;
    case 11:  // hand to the associated application
        page(p, ink, QRectF(1.5, 1.5, 9, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(ink.mark(QColor(20, 150, 40)));
        p.drawPolygon(QPolygonF({QPointF(7, 6), QPointF(11, 6), QPointF(11, 3), QPointF(16, 8), QPointF(11, 13),
                                 QPointF(11, 10), QPointF(7, 10)}));
        break;
    case 12: roundBadge(p, ink, QColor(40, 110, 200), QStringLiteral("?")); break;
    case 13: roundBadge(p, ink, QColor(40, 150, 90), QStringLiteral("i")); break;
    default: break;
    }
}

QPixmap render(int size, int index, const QPalette& palette)
{
    QPixmap pixmap(size, size);
    // A new QPixmap holds undefined pixels, so it has to be cleared before anything is painted on
    // it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    draw(p, Inks(palette), index);
    return pixmap;
}

// Drawn whenever shown, with the application's palette of that moment, so a
// change of colour scheme reaches the tool bar.
class CommandIconEngine : public QIconEngine {
public:
    explicit CommandIconEngine(int index) : index_(index) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        QPixmap picture = render(std::min(size.width(), size.height()), index_, QGuiApplication::palette());
        // The style derives the disabled, active and selected looks from the normal picture.
        if (mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
        }
        return picture;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {{16, 16}, {24, 24}, {32, 32}}; }
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new CommandIconEngine(index_); }

private:
    int index_;
};

}  // namespace

// QIcon takes ownership of the engine, so nothing here deletes it.
QIcon commandIcon(int index) { return QIcon(new CommandIconEngine(index)); }

// Unlike commandIcon's result, this pixmap keeps the palette it was drawn in; after a change of
// scheme the caller has to ask for it again.
QPixmap commandPicture(int index, int size, const QPalette& palette) { return render(size, index, palette); }

QIcon applicationIcon()
{
    QIcon icon;
    // Each size is drawn afresh, not scaled from one bitmap: the factor runs from 0.5 at 16 pixels
    // to 4 at 128.
    for (int size : {16, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        p.setPen(QPen(QColor(30, 70, 40), 1.5));
        p.setBrush(QColor(235, 245, 235));
        p.drawRoundedRect(QRectF(3, 1.5, 26, 29), 3, 3);
        p.setPen(QPen(QColor(150, 170, 150), 1.5));
        for (int i = 0; i < 5; ++i)
            p.drawLine(QPointF(13, 7 + i * 5), QPointF(26, 7 + i * 5));
        p.setPen(QPen(QColor(20, 130, 50), 3));
        p.drawLine(QPointF(6.5, 6), QPointF(6.5, 27));
        p.drawLine(QPointF(6.5, 16.5), QPointF(11, 16.5));
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace hemlet
