#include "processing/gui/ProgressUnit.h"

#include <QCheckBox>

namespace hemlet {

TProgressForm* ProgressForm = nullptr;

TProgressForm::TProgressForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgressForm"));
    cbMoreSpeed = new QCheckBox(this);
    cbMoreSpeed->setObjectName(QStringLiteral("cbMoreSpeed"));
}

}  // namespace hemlet
