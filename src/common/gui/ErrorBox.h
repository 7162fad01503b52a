// Errors that end a command, and the one place that shows them.
#pragma once

#include <QObject>
#include <QWidget>
#include <QString>
#include <stdexcept>
#include <utility>

#include "common/gui/Ui.h"

namespace hemlet {

// An error a command raises for the error box ("ファイル %s は開けません").
class HemletError : public std::runtime_error {
public:
    explicit HemletError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The error box's text: a full stop is appended when the message's last byte
// in code page 932 compares greater than "." (any double-byte character does).
QString errorBoxText(const QString& message);

// Shows the error box: the message, the error icon, OK, the application title.
void showErrorBox(Ui& ui, QWidget* owner, const QString& message);

// Runs a handler; what escapes it is shown in the error box and the program
// goes on. Qt cannot carry exceptions through its event dispatch, so every
// handler is connected through this and nothing else catches broadly.
template <class F>
void runGuarded(Ui& ui, QWidget* owner, F&& handler)
{
    try {
        std::forward<F>(handler)();
    } catch (const HemletError& e) {
        showErrorBox(ui, owner, e.message());
    } catch (const std::exception& e) {
        showErrorBox(ui, owner, QString::fromUtf8(e.what()));
    }
}

// Connects a signal to a handler (taking no arguments) through the error box;
// the connection lives as long as `owner`, the window whose box it is.
template <class Sender, class Signal, class F>
void wire(Ui& ui, QWidget* owner, Sender* sender, Signal signal, F&& handler)
{
    QObject::connect(sender, signal, owner, [&ui, owner, h = std::forward<F>(handler)]() { runGuarded(ui, owner, h); });
}

}  // namespace hemlet
