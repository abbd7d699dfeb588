#pragma once

#include "history/history_spot.h"

#include <QList>
#include <QString>

namespace spotmira {

// The spots a closing program could not write to the history file, kept until the next
// start writes them in: one spot a line, tab-separated (time, transmitter and its grid,
// reporter and its grid, Hz, SNR, drift, power, km, source) under a first line that names
// the form.
namespace HistoryPending {

// Writes `spots` to `path` as a whole or not at all (QSaveFile); the failure, empty on success.
QString write(const QString &path, const QList<HistorySpot> &spots);

// The spots of `path`; lines that are no spot are left out and counted in `skipped`.
// `failure` tells why the file could not be read at all.
QList<HistorySpot> read(const QString &path, QString *failure, qsizetype *skipped = nullptr);

} // namespace HistoryPending

} // namespace spotmira
