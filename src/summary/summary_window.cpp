#include "summary/summary_window.h"

#include <QLabel>

namespace spotmira {

SummaryWindow::SummaryWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("SummaryForm"));
    setWindowTitle(QStringLiteral("Spotmira Summary"));
    auto *placeholder = new QLabel(QStringLiteral("Spots summary"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
    resize(640, 420);
}

} // namespace spotmira
