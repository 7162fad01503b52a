#include "history/gui/HistoryUnit.h"

#include <QListWidget>

namespace hemlet {

THistoryForm* HistoryForm = nullptr;

THistoryForm::THistoryForm(Ui& ui, QWidget* parent) : QDialog(parent), ui_(ui)
{
    setObjectName(QStringLiteral("HistoryForm"));
    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->addItems({QStringLiteral("|"), QStringLiteral("<br>")});
}

}  // namespace hemlet
