/*
 * Shows a modal message, or passes it to an installed handler instead, in which case no window
 * opens.
 */
#include "view/message_box.h"

#include <QMessageBox>

namespace spotmira {

namespace {
MessageHandler &handler()
{
    // Starts empty, so the real box is used until a handler is set.
    static MessageHandler current;
    return current;
}
} // namespace

void showMessage(QWidget *parent, const QString &caption, const QString &text)
{
    if (handler()) {
        handler()(caption, text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void setMessageHandler(MessageHandler newHandler)
{
    handler() = std::move(newHandler);
}

} // namespace spotmira
