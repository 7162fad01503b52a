#include "common/gui/WidgetHelpers.h"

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
    sync();
    QObject::connect(command, &QAction::changed, button, sync);
    QObject::connect(button, &QPushButton::clicked, command, [command] { command->trigger(); });
}

}  // namespace hemlet
