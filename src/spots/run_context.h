#pragma once

#include <QString>

namespace spotmira {

// What a running copy of the program knows about itself: its command line, its instance
// number and the prefix of its data file names. Data files live in the working folder and
// are named prefix + base name (+ instance number) + extension.
struct RunContext {
    // Every argument, each preceded by one blank; the only text option tests look at.
    QString commandLineText;
    // How many copies ran at start, this one included; 0 when that could not be told.
    int instance = 0;
    // Empty, or the computer name and "#" with "/pcname".
    QString filePrefix;

    // Case-sensitive search anywhere in the command line; there is no tokenising.
    bool hasOption(const QString &option) const { return commandLineText.contains(option); }

    QString instanceText() const { return QString::number(instance); }

    QString spotsFile(const QString &callSign) const; // Q1ABC-spots.txt
    QString reportCsvFile() const;                    // WSPRRep1.csv
    QString reportTxtFile() const;                    // WSPRRep1.txt
    QString reportHtmFile() const;                    // WSPRRep1.htm, never prefixed
    QString activityFile() const;                     // Activity1.htm, never prefixed
    QString alertLogFile() const;                     // WSPR_Alerts1.txt
    QString diagnosticLogFile() const;                // WSPRLog1.txt
};

// The file-name prefix: empty, or with "/pcname" the computer name (at most 256
// characters, "UnknownPC" when empty) followed by "#".
QString filePrefixFor(bool pcName, const QString &computerName);

} // namespace spotmira
