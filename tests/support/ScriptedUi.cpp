#include "support/ScriptedUi.h"

namespace hemlet::test {

Answer ScriptedUi::messageBox(QWidget*, const BoxRequest& request)
{
    if (!boxHooks_.empty()) {
        auto hook = std::move(boxHooks_.front());
        boxHooks_.pop_front();
        hook(request);
    }
    Answer a = request.defaultButton;
    if (!answers_.empty()) {
        a = answers_.front();
        answers_.pop_front();
    }
    boxes_.push_back({request, a});
    return a;
}

std::optional<QString> ScriptedUi::fileDialog(QWidget*, const FileDialogRequest& request)
{
    dialogs_.push_back(request);
    if (files_.empty())
        return std::nullopt;
    // Built from the plain string: g++ 12 sees a moved-from optional as maybe uninitialised.
    const bool chosen = files_.front().has_value();
    const QString path = chosen ? *files_.front() : QString();
    files_.pop_front();
    return chosen ? std::optional<QString>(path) : std::nullopt;
}

bool ScriptedUi::openWithDesktop(QWidget*, const QUrl& url)
{
    opened_.push_back(url);
    return !refuseOpening_;
}

}  // namespace hemlet::test
