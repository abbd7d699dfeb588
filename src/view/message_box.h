#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace spotmira {

// A modal message with one OK button. Tests answer it through the handler.
void showMessage(QWidget *parent, const QString &caption, const QString &text);

using MessageHandler = std::function<void(const QString &caption, const QString &text)>;
// Replaces the message box (an empty handler restores it).
void setMessageHandler(MessageHandler handler);

} // namespace spotmira
