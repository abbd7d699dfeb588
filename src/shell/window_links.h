#pragma once

class QAbstractButton;

namespace spotmira {

class HistoryPanel;
class MainWindow;
class ReceiverLink;
struct InstallationConfig;

// Builds the window's links that meet one another, once its controllers are: the push
// channels, the own receivers (whose reach alerts are pushed) and the Compare window (which
// compares the receivers' decodes). Each is owned by the window; the receivers' is returned.
ReceiverLink *linkWindowParts(MainWindow &window, HistoryPanel &history,
                              const InstallationConfig &config, QAbstractButton &compareButton);

} // namespace spotmira
