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

// A modal question with OK and Cancel; true for OK. Tests answer it through the handler.
bool askQuestion(QWidget *parent, const QString &caption, const QString &text);

using QuestionHandler = std::function<bool(const QString &caption, const QString &text)>;
// Replaces the question box (an empty handler restores it).
void setQuestionHandler(QuestionHandler handler);

} // namespace spotmira
