#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string_view>

namespace spotmira {

// One amateur band as every part of the program knows it.
struct Band {
    // The band selector's item; empty for a band the selector does not offer.
    std::string_view selector;
    // The all-bands column and its caption; -1 for a band without a column of its own, whose
    // spots fall in column 0 with every frequency that no column's range recognises.
    int column;
    std::string_view caption;
    // The refresh's rule: a frequency in MHz strictly between the two is on this band.
    double lowMHz;
    double highMHz;
    // The summary's rule, WSPR's segment of the band: the frequency text begins with one of
    // these. WSPR on 80 m and 40 m sits 1.4 to 1.6 kHz above the dial (3.5686, 7.0386 MHz),
    // so its spots read 3.570x and 7.040x as well. The band's summary column (0 for none: its
    // spots count as "Error") and heading.
    std::array<std::string_view, 2> summaryPrefixes;
    int summaryColumn;
    std::string_view summaryHeading;
    // wspr.live's band code; a band without one is asked for by its frequency range.
    std::optional<int> liveCode;
    // The band as people say it, by its wavelength: "20 m", "70 cm".
    std::string_view name;
};

// Every band, in order of frequency; the selector offers those with a selector text in this
// order.
inline constexpr auto Bands = std::to_array<Band>({
    // selector, column, caption, MHz above, below, summary prefixes, column, heading, code, name
    {"2190", 0, "2190", 0.1357, 0.1378, {}, 0, {}, -1, "2200 m"},
    {"630", 1, "630", 0.472, 0.479, {"0.475"}, 1, "630M", 0, "630 m"},
    {"160", 2, "160", 1, 2, {"1.83"}, 2, "160M", 1, "160 m"},
    {"80", 3, "80", 3, 4, {"3.56", "3.57"}, 3, "80M", 3, "80 m"},
    {"60", 4, "60", 5, 5.5, {"5.28"}, 4, "60M", 5, "60 m"},
    {"40", 5, "40", 7, 7.5, {"7.03", "7.04"}, 5, "40M", 7, "40 m"},
    {"30", 6, "30", 10, 10.5, {"10.1"}, 6, "30M", 10, "30 m"},
    {{}, -1, {}, 13.553, 13.567, {}, 0, {}, 13, "22 m"},
    {"20", 7, "20", 14, 14.5, {"14.09"}, 7, "20M", 14, "20 m"},
    {"17", 8, "17", 18, 18.5, {"18.10"}, 8, "17M", 18, "17 m"},
    {"15", 9, "15", 21, 22, {"21.09"}, 9, "15M", 21, "15 m"},
    {"12", 10, "12", 24, 25, {"24.92"}, 10, "12M", 24, "12 m"},
    {"10", 11, "10", 28, 29.5, {"28.12"}, 11, "10M", 28, "10 m"},
    {"8", 12, "8", 39.9, 41, {}, 0, {}, 40, "8 m"},
    {"6", 13, "6", 50, 54, {"50.29"}, 12, "6M", 50, "6 m"},
    {"4", 14, "4", 70, 76, {"70.09"}, 13, "4M", 70, "4 m"},
    {"2", 15, "2", 144, 148, {"144.4"}, 14, "2M", 144, "2 m"},
    {"220", 16, "220", 220, 230, {}, 0, {}, std::nullopt, "1.25 m"},
    {"432", 17, "432", 430, 450, {"432."}, 15, "432", 432, "70 cm"},
    {{}, -1, {}, 1240, 1300, {}, 0, {}, 1296, "23 cm"},
    {{}, -1, {}, 2300, 2450, {}, 0, {}, 2400, "13 cm"},
});

namespace BandTable {

inline constexpr int AllBandsColumns = 18;
inline constexpr int SummaryBands = 15;

// The band whose selector text is exactly `text`; none for any other text.
const Band *ofSelector(QStringView text);

// The all-bands column of a frequency in MHz: that of the band whose range holds it, 0 for
// any other.
int columnOf(double megahertz);

// The band whose range holds a frequency in MHz, every band of the table counted; none for
// a frequency outside them all.
const Band *ofFrequency(double megahertz);

// The band as people say it ("20 m"), made once per band.
const QString &nameOf(const Band &band);

// The band selector's band items, in order.
QStringList selectorTexts();

// The all-bands columns' captions, by column.
QStringList allBandsCaptions();

// The summary's band headings, by summary column from 1.
QStringList summaryHeadings();

} // namespace BandTable

} // namespace spotmira
