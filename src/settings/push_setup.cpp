#include "settings/push_setup.h"

#include "notify/push_url.h"
#include "view/controls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

namespace spotmira {

using namespace controls;

PushSetup::PushSetup(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("PushSetup"));
    setWindowTitle(QStringLiteral("Push"));
    auto *grid = new QGridLayout(this);
    int row = 0;
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("PushList"));
    list->setToolTip(QStringLiteral("The push channels; their passwords and tokens are not "
                                    "shown"));
    grid->addWidget(list, row++, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Address"), this), row, 0);
    address = lineEdit(this, QStringLiteral("EditPushUrl"), {}, {},
                       QStringLiteral("ntfy://[user:pass@|:token@]host[:port]/topic, ntfys://, "
                                      "json(s)://host/path, form(s)://host/path, "
                                      "gotify(s)://host/TOKEN, mqtt(s)://[user:pass@]host/topic"));
    address->setPlaceholderText(QStringLiteral("ntfys://ntfy.sh/your-secret-topic"));
    grid->addWidget(address, row++, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Send"), this), row, 0);
    auto *kinds = new QHBoxLayout;
    spotAlerts =
        checkBox(this, QStringLiteral("PushSpotAlerts"), {}, QStringLiteral("Spot alerts"));
    openings = checkBox(this, QStringLiteral("PushOpenings"), {}, QStringLiteral("Openings"));
    beaconWatch =
        checkBox(this, QStringLiteral("PushBeaconWatch"), {}, QStringLiteral("Beacon watch"));
    ownReceivers =
        checkBox(this, QStringLiteral("PushOwnReceivers"), {}, QStringLiteral("Own receivers"));
    for (QCheckBox *box : {spotAlerts, openings, beaconWatch, ownReceivers}) {
        box->setChecked(true);
        kinds->addWidget(box);
    }
    grid->addLayout(kinds, row++, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Bands"), this), row, 0);
    bands = lineEdit(this, QStringLiteral("EditPushBands"), {}, {},
                     QStringLiteral("The bands to send, such as \"6 m, 2 m\"; empty for all"));
    bands->setPlaceholderText(QStringLiteral("all bands"));
    grid->addWidget(bands, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Quiet hours"), this), row, 2);
    quietHours = lineEdit(this, QStringLiteral("EditPushQuiet"), {}, {},
                          QStringLiteral("Local time without pushes, such as 22:00-07:00; "
                                         "empty for none"));
    quietHours->setPlaceholderText(QStringLiteral("22:00-07:00"));
    grid->addWidget(quietHours, row++, 3);
    grid->addWidget(new QLabel(QStringLiteral("At most"), this), row, 0);
    perHour = new QSpinBox(this);
    perHour->setObjectName(QStringLiteral("SpinPushPerHour"));
    perHour->setRange(0, 600);
    perHour->setSuffix(QStringLiteral(" an hour"));
    perHour->setSpecialValueText(QStringLiteral("No limit"));
    perHour->setToolTip(QStringLiteral("More in an hour are held and told in one message "
                                       "(\"and 4 more\") once the hour has room"));
    grid->addWidget(perHour, row++, 1);

    auto *buttons = new QHBoxLayout;
    addButton = button(this, QStringLiteral("PushAdd"), {}, QStringLiteral("Add"),
                       QStringLiteral("Add the address with these rules"));
    editButton = button(this, QStringLiteral("PushEdit"), {}, QStringLiteral("Edit"),
                        QStringLiteral("Replace the chosen channel with the address and rules"));
    removeButton = button(this, QStringLiteral("PushRemove"), {}, QStringLiteral("Remove"));
    testButton = button(this, QStringLiteral("PushTest"), {}, QStringLiteral("Send test"),
                        QStringLiteral("Send a test message to the chosen channel and show "
                                       "the server's answer"));
    for (QPushButton *b : {addButton, editButton, removeButton, testButton})
        buttons->addWidget(b);
    grid->addLayout(buttons, row++, 0, 1, 4);
    answer = new QLabel(this);
    answer->setObjectName(QStringLiteral("PushAnswer"));
    answer->setWordWrap(true);
    answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(answer, row++, 0, 1, 4);

    connect(list, &QListWidget::currentRowChanged, this, &PushSetup::showChannel);
    connect(addButton, &QPushButton::clicked, this, [this] {
        if (const auto channel = fromFields({})) {
            m_channels << *channel;
            refill();
            list->setCurrentRow(int(m_channels.size()) - 1);
            answer->setText(QStringLiteral("Added ") + PushUrl::shownText(channel->url));
            emit channelsChanged(m_channels);
        }
    });
    connect(editButton, &QPushButton::clicked, this, [this] {
        const int at = list->currentRow();
        if (at < 0 || at >= m_channels.size())
            return;
        if (const auto channel = fromFields(m_channels.at(at).url)) {
            m_channels[at] = *channel;
            refill();
            list->setCurrentRow(at);
            answer->setText(QStringLiteral("Changed ") + PushUrl::shownText(channel->url));
            emit channelsChanged(m_channels);
        }
    });
    connect(removeButton, &QPushButton::clicked, this, [this] {
        const int at = list->currentRow();
        if (at < 0 || at >= m_channels.size())
            return;
        m_channels.removeAt(at);
        refill();
        answer->clear();
        emit channelsChanged(m_channels);
    });
    connect(testButton, &QPushButton::clicked, this, [this] {
        const int at = list->currentRow();
        if (at < 0 || at >= m_channels.size()) {
            answer->setText(QStringLiteral("Choose a channel to test"));
            return;
        }
        answer->setText(QStringLiteral("Sending a test to ") +
                        PushUrl::shownText(m_channels.at(at).url) + QStringLiteral("..."));
        emit testAsked(at);
    });
    resize(560, 320);
}

void PushSetup::setChannels(const QList<PushChannel> &channels)
{
    m_channels = channels;
    refill();
}

void PushSetup::refill()
{
    const QSignalBlocker quiet(list);
    list->clear();
    for (const PushChannel &channel : m_channels)
        list->addItem(PushUrl::shownText(channel.url));
}

void PushSetup::showChannel(int row)
{
    if (row < 0 || row >= m_channels.size())
        return;
    const PushChannel &channel = m_channels.at(row);
    address->setText(PushUrl::shownText(channel.url));
    spotAlerts->setChecked(channel.rules.kinds.contains(PushKind::SpotAlert));
    openings->setChecked(channel.rules.kinds.contains(PushKind::Opening));
    beaconWatch->setChecked(channel.rules.kinds.contains(PushKind::BeaconWatch));
    ownReceivers->setChecked(channel.rules.kinds.contains(PushKind::OwnReceiver));
    bands->setText(channel.rules.bands.join(QStringLiteral(", ")));
    quietHours->setText(channel.rules.quietText());
    perHour->setValue(channel.rules.perHour);
}

std::optional<PushChannel> PushSetup::fromFields(const QString &original)
{
    PushChannel channel;
    const QString text = address->text();
    channel.url = original.isEmpty() ? text : PushUrl::withSecretsOf(text, original);
    if (const QString problem = PushUrl::problem(channel.url); !problem.isEmpty()) {
        answer->setText(QStringLiteral("Refused: ") + problem);
        return std::nullopt;
    }
    channel.rules.kinds.clear();
    const std::pair<QCheckBox *, PushKind> kinds[] = {{spotAlerts, PushKind::SpotAlert},
                                                      {openings, PushKind::Opening},
                                                      {beaconWatch, PushKind::BeaconWatch},
                                                      {ownReceivers, PushKind::OwnReceiver}};
    for (const auto &[box, kind] : kinds) {
        if (box->isChecked())
            channel.rules.kinds.insert(kind);
    }
    for (const QString &band : bands->text().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // "6m" and "6 m" alike.
        QString name = band.simplified();
        if (const qsizetype unit = name.indexOf(QRegularExpression(QStringLiteral("[a-zA-Z]")));
            unit > 0 && name.at(unit - 1) != QLatin1Char(' '))
            name.insert(unit, QLatin1Char(' '));
        channel.rules.bands << name;
    }
    if (!channel.rules.setQuietText(quietHours->text())) {
        answer->setText(QStringLiteral("Refused: quiet hours are written like 22:00-07:00"));
        return std::nullopt;
    }
    channel.rules.perHour = perHour->value();
    return channel;
}

void PushSetup::showTestAnswer(int index, bool ok, const QString &text)
{
    const QString shown = index >= 0 && index < m_channels.size()
                              ? PushUrl::shownText(m_channels.at(index).url)
                              : QString();
    answer->setText((ok ? QStringLiteral("Test sent to ") : QStringLiteral("Test failed for ")) +
                    shown + QStringLiteral(": ") + text);
}

void PushSetup::showAnswer(const QString &text)
{
    answer->setText(text);
}

} // namespace spotmira
