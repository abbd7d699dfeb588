/*
 * Puts together the names of the data files: with the prefix "PC7#" and instance 2, the CSV report
 * is "PC7#WSPRRep2.csv".
 */
#include "spots/run_context.h"

namespace spotmira {

// No instance number goes in here, so copies with the same prefix and call sign name the same
// file.
QString RunContext::spotsFile(const QString &callSign) const
{
    return filePrefix + callSign + QStringLiteral("-spots.txt");
}

QString RunContext::reportCsvFile() const
{
    return filePrefix + QStringLiteral("WSPRRep") + instanceText() + QStringLiteral(".csv");
}

QString RunContext::reportTxtFile() const
{
    return filePrefix + QStringLiteral("WSPRRep") + instanceText() + QStringLiteral(".txt");
}

QString RunContext::reportHtmFile() const
{
    return QStringLiteral("WSPRRep") + instanceText() + QStringLiteral(".htm");
}

QString RunContext::activityFile() const
{
    return QStringLiteral("Activity") + instanceText() + QStringLiteral(".htm");
}

QString RunContext::alertLogFile() const
{
    return filePrefix + QStringLiteral("WSPR_Alerts") + instanceText() + QStringLiteral(".txt");
}

QString RunContext::diagnosticLogFile() const
{
    return filePrefix + QStringLiteral("WSPRLog") + instanceText() + QStringLiteral(".txt");
}

QString filePrefixFor(bool pcName, const QString &computerName)
{
    if (!pcName)
        return {};
    // The name is cut before the "#" is added, so the whole prefix can reach 257 characters.
    const QString name = computerName.left(256);
    return (name.isEmpty() ? QStringLiteral("UnknownPC") : name) + QLatin1Char('#');
}

} // namespace spotmira
