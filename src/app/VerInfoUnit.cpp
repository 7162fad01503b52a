/*
 * Builds a dialog of fixed size whose constructor creates the labels and the button, lays them
 * out, places the window and connects the clicks. A left-button release inside a ClickableLabel
 * emits clicked, wire ties that to one of the Click handlers, and the handler changes the title or
 * hands an address to openOnDesktop. The icon is filled in later, when showEvent calls FormShow.
 * The form keeps only a reference to the caller's Ui, so that object must outlive it.
 */
#include "common/gui/WidgetHelpers.h"
#include "app/VerInfoUnit.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "common/gui/ErrorBox.h"
#include "app/Icons.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

namespace {

QFont arial(int pixels)
{
    // The families are tried in order, so a system without Arial falls back to the next name. The
    // size is in pixels, not points, to stay in step with a window measured in pixels.
    QFont font;
    font.setFamilies({u"Arial"_s, u"Liberation Sans"_s, u"sans-serif"_s});
    font.setPixelSize(pixels);
    return font;
}

QLabel* label(QWidget* parent, const char* name, const QString& text) { return named(new QLabel(text, parent), name); }

// The label's colour `onLight` in a light scheme; in a dark one `dark` (by
// default the same hue) made light enough to read on the window colour.
void colour(QLabel* l, const QColor& onLight, const QColor& dark = QColor())
{
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, schemeTextColour(palette, onLight, dark.isValid() ? dark : onLight));
    l->setPalette(palette);
}

// An address that opens on a click: blue, underlined, 16 px, the hand pointer.
ClickableLabel* link(QWidget* parent, const char* name, const QString& address)
{
    auto* l = named(new ClickableLabel(address, parent), name);
    QFont font = interfaceFont(16);
    font.setUnderline(true);
    l->setFont(font);
    colour(l, Qt::blue, l->palette().color(QPalette::Link));
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

}  // namespace

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that took the press, even when the pointer has left it.
    // The rect test therefore lets a user drag off the label to cancel the click.
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

QString TVersionForm::webAddress() { return QStringLiteral(HEMLET_WEB_URL); }

QString TVersionForm::mailAddress() { return QStringLiteral(HEMLET_MAIL_ADDRESS); }

TVersionForm::TVersionForm(Ui& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      ui_(ui)
{
    setObjectName(u"VersionForm"_s);
    setWindowTitle(u"バージョン情報"_s);
    // Set before the children exist; those that set no font of their own, such as Label4 and the
    // captions, inherit it.
    setFont(interfaceFont(12));

    Image1 = named(new ClickableLabel(this), "Image1");
    // The pixmap arrives only on show, so the fixed size holds its place in the layout until then.
    Image1->setFixedSize(32, 32);
    Label1 = label(this, "Label1", u"Hemlet"_s);
    Label1->setFont(interfaceFont(24));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    Label2 = label(this, "Label2", u"Ver "_s + QStringLiteral(HEMLET_VERSION));
    Label2->setFont(arial(20));
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    colour(Label2, Qt::darkGreen);
    Label3 = label(this, "Label3", u"Copyright (C) 2026 The Hemlet developers"_s);
    Label3->setFont(arial(12));
    colour(Label3, QColor(0, 0, 128));
    Label4 = label(this, "Label4",
                   u"本ソフトウェアの著作権は Hemlet の開発者が保有しています。"
                   u"GNU GPL（バージョン3以降）の条件で、自由に利用・改変・再配布できます。"_s);
    Label4->setWordWrap(true);
    Label5 = label(this, "Label5", QString());
    Label7 = label(this, "Label7", u"作者ウェブサイト："_s);
    Label6 = link(this, "Label6", webAddress());
    Label9 = label(this, "Label9", u"作者メールアドレス："_s);
    Label8 = link(this, "Label8", mailAddress());
    BtnClose = named(new QPushButton(u"OK"_s, this), "BtnClose");
    // Enter presses this button through QDialog::keyPressEvent, which the override below still
    // calls for every key but a plain Esc.
    BtnClose->setDefault(true);

    // The name with the version centred under it, to the right of the icon.
    auto* title = new QVBoxLayout;
    title->setSpacing(0);
    title->addWidget(Label1);
    title->addWidget(Label2);
    auto* head = new QHBoxLayout;
    head->addWidget(Image1, 0, Qt::AlignTop);
    head->addSpacing(8);
    head->addLayout(title);
    head->addStretch();

    // Bottom alignment lines up the 12 px caption with the taller 16 px address. The stretch takes
    // the spare width, so the clickable area ends with the address.
    auto row = [](QLabel* caption, QLabel* address) {
        auto* r = new QHBoxLayout;
        r->setSpacing(0);
        r->addWidget(caption, 0, Qt::AlignBottom);
        r->addWidget(address, 0, Qt::AlignBottom);
        r->addStretch();
        return r;
    };
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnClose);

    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(10, 8, 10, 8);
    all->setSpacing(3);
    all->addLayout(head);
    all->addWidget(Label3);
    all->addWidget(Label4);
    all->addWidget(Label5);
    all->addLayout(row(Label7, Label6));
    all->addLayout(row(Label9, Label8));
    all->addStretch();
    all->addLayout(buttons);
    all->setSizeConstraint(QLayout::SetNoConstraint);
    // Must precede the centring, which reads rect() and size(). Here rect().center() is (198,
    // 111); on an available area of 1920 by 1080 at the origin, centred at (959, 539), the window
    // goes to (761, 428).
    setFixedSize(397, 223);

    // Centred on the screen, not on the main window. The frame's size is unknown
    // until the window system shows it: the client area is what is centred.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        setGeometry(QRect(screen->availableGeometry().center() - rect().center(), size()));

    wire(ui_, this, Image1, &ClickableLabel::clicked, [this] { Image1Click(Image1); });
    wire(ui_, this, Label6, &ClickableLabel::clicked, [this] { Label6Click(Label6); });
    wire(ui_, this, Label8, &ClickableLabel::clicked, [this] { Label8Click(Label8); });
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TVersionForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; only a show made by the program runs FormShow.
    if (!event->spontaneous())
        FormShow(this);
}

// No button is the cancel button: Esc leaves the box open.
void TVersionForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Returning here keeps the key from QDialog::keyPressEvent, which would reject the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TVersionForm::FormShow(QObject*) { Image1->setPixmap(applicationIcon().pixmap(32, 32)); }

void TVersionForm::Image1Click(QObject*) { setWindowTitle(u"ソラミーネ～（はぁと）"_s); }

void TVersionForm::Label6Click(QObject*) { openOnDesktop(ui_, this, QUrl(webAddress())); }

// The mailto: scheme marks the address as mail; the bare text shown in Label8 would parse as a
// relative URL.
void TVersionForm::Label8Click(QObject*) { openOnDesktop(ui_, this, QUrl(u"mailto:"_s + mailAddress())); }

}  // namespace hemlet
