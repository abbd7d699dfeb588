#pragma once

#include "receiver/reach_watch.h"
#include "receiver/receiver_hub.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace spotmira {

class Acquisition;
class AcquisitionView;
class AlertController;
class Clock;
class HistoryPanel;
class OpeningsPanel;
class SetupPanel;
class SpotViewController;
class Ticker;
struct FetchResult;

// The user's own receivers and live feeds in the program: each source feeds the hub, whose
// spots go where fetched spots go at once (the grid and its alert decision, own spots, the
// map through the grid, the history with their sources, the openings, the beacon watch), and
// the reach watch tells in the status line whether the receiver's decodes reached WSPRnet,
// raising its alert through the alert controller.
class ReceiverLink : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString &)>;
    struct Parts {
        const Clock &clock;
        SpotViewController &spotView;
        HistoryPanel &history;
        OpeningsPanel &openings;
        Acquisition &acquisition;
        AlertController &alerts;
        AcquisitionView &status;
        Ticker &ticker;
        // Its fields name the sources: the WSJT-X address ("WSPRWsjtxAddress"), the
        // ALL_WSPR.TXT followed ("WSPRAllWsprFile"), PSK Reporter's feed ("WSPRPskrFeed"), and
        // the reporter of the file's decodes and the feed's call ("WSPRMyCall").
        SetupPanel &setup;
        Log log;
        // The reporter's locator of the file's decodes ("WSPRMyGrid"), read at each start.
        std::function<QString()> myGrid;
        // PSK Reporter's broker ("PskReporterMqttHost") and the certificates that vouch for it.
        QString pskrBroker;
        QString caFile;
        QObject *parent = nullptr;
    };

    explicit ReceiverLink(const Parts &parts);

    // Takes the spots of `source`, an object of any class with the signals
    // received(const spotmira::ReceivedSpots &) and stateChanged(const QString &), named
    // `name` in the log; the link owns it from here on and starts it.
    template <typename Source> void addSource(Source *source, const QString &name)
    {
        source->setParent(this);
        m_hub->addSource(source, name);
        m_sources.push_back({source, [source] { source->stop(); }, name});
        source->start();
    }
    // Stops every source and lets go of it (the settings changed, the program closes); the
    // spots they brought stay.
    void removeSources();
    // Listens for WSJT-X's UDP messages on `address` ("127.0.0.1:2237", a multicast group;
    // empty: not at all), in place of the address listened on before.
    void useWsjtxAddress(const QString &address);
    // Follows the ALL_WSPR.TXT at `path` (empty: none), its decodes heard by My call at My
    // grid, in place of the file followed before.
    void useAllWsprFile(const QString &path);
    // Takes My call's spots from PSK Reporter's feed, or no longer.
    void usePskrFeed(bool on);
    // My call or My grid changed: the file and the feed start again with them.
    void useReporter();
    qsizetype sourceCount() const { return m_sources.size(); }

    ReceiverHub &hub() { return *m_hub; }
    ReachWatch &reach() { return *m_reach; }

signals:
    // The receiver's decodes stopped reaching WSPRnet (also in the alert log).
    void reachAlert(const spotmira::ReachAlert &alert);

private:
    void onArrived(const ReceivedSpots &fresh);
    void onFetch(const FetchResult &result);
    void showSpots();

    struct Added {
        QPointer<QObject> source;
        std::function<void()> stop;
        QString name;
    };
    // Stops and lets go of the source named `name`.
    void removeSource(const QString &name);

    Parts m_parts;
    QList<Added> m_sources;
    // My call and My grid as they are now.
    struct Reporter {
        QString call;
        QString grid;
    };
    Reporter currentReporter() const;

    // What the file and the feed were started with.
    QString m_allWsprFile;
    bool m_pskrFeed = false;
    Reporter m_reporter;
    ReceiverHub *m_hub = nullptr;
    ReachWatch *m_reach = nullptr;
};

} // namespace spotmira
