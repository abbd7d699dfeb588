/*
 * Maps colour names to colours and supplies the name lists for the colour selectors. ColourOfName
 * compares a name with a fixed table by prefix and falls back to silver, while the list functions
 * join their own light colours to one shared run of basic names.
 */
#include "view/colour_scheme.h"

#include <array>

namespace spotmira {

namespace {

struct NamedColour {
    const char *name;
    QRgb rgb;
};

// The size must equal the number of rows: a larger one would leave rows with a null name.
constexpr std::array<NamedColour, 26> ColourTable = {{
    {"Lime", 0x00FF00},           {"Fuchsia", 0xFF00FF},        {"Gray", 0x808080},
    {"LtGray", 0xC0C0C0},         {"MedGray", 0xA0A0A4},        {"DkGray", 0x808080},
    {"Aqua", 0x00FFFF},           {"Teal", 0x008080},           {"Olive", 0x808000},
    {"Purple", 0x800080},         {"Navy", 0x000080},           {"SkyBlue", 0xA6CAF0},
    {"Blue", 0x0000FF},           {"Black", 0x000000},          {"Red", 0xFF0000},
    {"Green", 0x008000},          {"MoneyGreen", 0xC0DCC0},     {"White", 0xFFFFFF},
    {"Yellow", 0xFFFF00},         {"CustomLtBlue", 0xD8F8FA},   {"CustomPaleBlue", 0xF1FBFE},
    {"CustomLtYellow", 0xFFFFD2}, {"CustomLtGreen", 0xBCFAE9},  {"CustomLtRed", 0xFAC9C9},
    {"CustomLtOrange", 0xF8EDC2}, {"CustomLtPurple", 0xFEE9FE},
}};

// "Silver" has no row in the table, so that name gets its colour through this default.
constexpr QRgb Silver = 0xC0C0C0;

QStringList names(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *name : list)
        result.append(QLatin1String(name));
    return result;
}

QStringList limeToWhite()
{
    return names({"Lime",  "Fuchsia", "Silver", "Gray",       "LtGray", "MedGray", "DkGray",
                  "Aqua",  "Teal",    "Olive",  "Purple",     "Navy",   "SkyBlue", "Blue",
                  "Black", "Red",     "Green",  "MoneyGreen", "Yellow", "White"});
}

} // namespace

QColor ColourOfName(const QString &name)
{
    QRgb rgb = Silver;
    for (const NamedColour &row : ColourTable) {
        // The row's name must stand at the start: "CustomLtBlue" does not match the "Blue" row,
        // but "Blue2" would.
        if (name.startsWith(QLatin1String(row.name)))
            rgb = row.rgb;
    }
    // The table gives no alpha, and none is needed: QColor ignores the alpha of a QRgb and is
    // opaque.
    return QColor(rgb);
}

QStringList fontColourNames()
{
    return limeToWhite() + names({"CustomPaleBlue", "CustomLtYellow", "CustomLtGreen",
                                  "CustomLtRed", "CustomLtOrange", "CustomLtPurple"});
}

QStringList lineBackgroundNames()
{
    return names({"CustomLtBlue", "CustomPaleBlue", "CustomLtYellow", "CustomLtGreen",
                  "CustomLtRed", "CustomLtOrange", "CustomLtPurple"}) +
           limeToWhite();
}

QStringList highlightBackgroundNames()
{
    return names({"CustomLtRed", "CustomLtOrange", "CustomLtPurple"}) + limeToWhite();
}

} // namespace spotmira
