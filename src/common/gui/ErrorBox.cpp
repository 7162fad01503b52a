#include "common/gui/ErrorBox.h"

#include <QCoreApplication>

#include "common/gui/Utf16.h"
#include "text/cp932.h"

namespace hemlet {

QString errorBoxText(const QString& message)
{
    if (message.isEmpty())
        return message;
    // Compare the last character, as code page 932 writes it, with ".": its
    // first byte decides. A character code page 932 cannot hold counts as greater.
    const qsizetype last = message.size() >= 2 && message.at(message.size() - 1).isLowSurrogate() ? message.size() - 2
                                                                                                  : message.size() - 1;
    const QString lastChar = message.mid(last);
    std::string bytes;
    if (cp932::fromUtf16(unitsOf(lastChar), bytes).has_value() || bytes.empty() ||
        static_cast<unsigned char>(bytes.front()) > '.')
        return message + QLatin1Char('.');
    return message;
}

void showErrorBox(Ui& ui, QWidget* owner, const QString& message)
{
    ui.messageBox(owner, {errorBoxText(message), QCoreApplication::applicationName(), BoxIcon::Error, BoxButtons::Ok,
                          Answer::Ok});
}

}  // namespace hemlet
