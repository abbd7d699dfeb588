#pragma once

#include <QFrame>

class QLineEdit;
class QPushButton;

namespace spotmira {

// The find panel: a search field and the "Find", "Next" and "Close" buttons.
class FindPanel : public QFrame {
    Q_OBJECT
public:
    explicit FindPanel(QWidget *parent = nullptr);

    QLineEdit *searchField;
    QPushButton *findButton;
    QPushButton *nextButton;
    QPushButton *closeButton;
};

} // namespace spotmira
