#pragma once

#include <QMainWindow>

namespace spotmira {

// The summary viewer's window: the user's spots per spotter and band.
class SummaryWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit SummaryWindow(QWidget *parent = nullptr);
};

} // namespace spotmira
