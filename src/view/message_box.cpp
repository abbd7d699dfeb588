/*
 * Shows modal messages and questions, or passes them to a replacement handler if one is set. Each
 * handler lives in a function-local static that starts empty, so real boxes appear until a setter
 * stores something.
 */
#include "view/message_box.h"

#include <QMessageBox>

namespace spotmira {

namespace {
MessageHandler &handler()
{
    static MessageHandler current;
    return current;
}
QuestionHandler &questionHandler()
{
    static QuestionHandler current;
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
    // Keeps Qt from reading text that looks like HTML as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void setMessageHandler(MessageHandler newHandler)
{
    handler() = std::move(newHandler);
}

bool askQuestion(QWidget *parent, const QString &caption, const QString &text)
{
    // The handler's answer is returned as it is, and the parent is not passed on.
    if (questionHandler())
        return questionHandler()(caption, text);
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                    parent);
    box.setTextFormat(Qt::PlainText);
    // Enter keeps the spots: deleting them takes a deliberate choice.
    box.setDefaultButton(QMessageBox::Cancel);
    // Escape counts as Cancel, so it gives false.
    return box.exec() == QMessageBox::Ok;
}

void setQuestionHandler(QuestionHandler newHandler)
{
    questionHandler() = std::move(newHandler);
}

} // namespace spotmira
