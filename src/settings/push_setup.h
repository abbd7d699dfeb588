#pragma once

#include "notify/push_channels.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace spotmira {

// The "Push" part of Setup: the push channels (ntfy, JSON and form webhooks, Gotify, MQTT)
// as a list with add, edit, remove and "Send test", each with its rules. An address is
// refused with the reason when it does not read; the list and the address field show an
// address without its password or token, which are never shown again (an edit that keeps
// "****" keeps the secret).
class PushSetup : public QWidget {
    Q_OBJECT
public:
    explicit PushSetup(QWidget *parent = nullptr);

    QListWidget *list;
    QLineEdit *address;
    QCheckBox *spotAlerts;
    QCheckBox *openings;
    QCheckBox *beaconWatch;
    QCheckBox *ownReceivers;
    QLineEdit *bands;
    QLineEdit *quietHours;
    QSpinBox *perHour;
    QPushButton *addButton;
    QPushButton *editButton;
    QPushButton *removeButton;
    QPushButton *testButton;
    QLabel *answer;

    void setChannels(const QList<PushChannel> &channels);
    const QList<PushChannel> &channels() const { return m_channels; }

public slots:
    // A test's answer (or failure) for the channel at `index`.
    void showTestAnswer(int index, bool ok, const QString &text);
    // The status of the last send.
    void showAnswer(const QString &text);

signals:
    // The user changed the list (to be stored and used).
    void channelsChanged(const QList<PushChannel> &channels);
    void testAsked(int index);

private:
    // The channel the fields describe, secrets of `original` kept; nothing when refused
    // (the answer line says why).
    std::optional<PushChannel> fromFields(const QString &original);
    void showChannel(int row);
    void refill();

    QList<PushChannel> m_channels;
};

} // namespace spotmira
