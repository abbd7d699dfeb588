/*
 * Reads option values and call signs out of one joined command line text by plain substring
 * search. joinArguments() builds that text, and the option readers search it afresh on each call,
 * keeping no state.
 */
#include "shell/command_line.h"

#include <array>
#include <optional>

namespace spotmira::CommandLine {

namespace {

// The text that begins just after the "/" of the first `option`, at most 255 characters,
// without the option's own name; nothing when the option is absent.
std::optional<QString> valueAfter(const QString &commandLineText, const QString &option)
{
    const qsizetype at = commandLineText.indexOf(option);
    if (at < 0)
        return std::nullopt;
    // The 255 characters include the option's name: "/mycall=" uses 7 of them, which leaves at
    // most 248 for the value.
    return commandLineText.mid(at + 1, 255).mid(option.size() - 1);
}

} // namespace

QString joinArguments(const QStringList &argumentsWithProgram)
{
    QString text;
    for (qsizetype i = 1; i < argumentsWithProgram.size(); ++i)
        text += QLatin1Char(' ') + argumentsWithProgram.at(i);
    return text;
}

// The value runs to the end of the text, so options given after this one become part of it. A lone
// quote ends up empty and counts as no editor.
QString textEditor(const QString &commandLineText)
{
    std::optional<QString> value = valueAfter(commandLineText, QStringLiteral("/texteditor="));
    if (!value)
        return {};
    const QLatin1Char quote('"');
    if (value->startsWith(quote))
        value = value->mid(1).trimmed();
    if (value->endsWith(quote))
        value = value->chopped(1).trimmed();
    // Blanks alone name no program.
    if (value->trimmed().isEmpty())
        return {};
    return *value;
}

QString myCall(const QString &commandLineText)
{
    std::optional<QString> value = valueAfter(commandLineText, QStringLiteral("/mycall="));
    if (!value)
        return {};
    // A "/" cuts only when there is no blank: "n0call/p" gives "N0CALL", but "n0call/p /noip"
    // gives "N0CALL/P".
    qsizetype cut = value->indexOf(QLatin1Char(' '));
    if (cut < 0)
        cut = value->indexOf(QLatin1Char('/'));
    if (cut >= 0)
        value->truncate(cut);
    return value->trimmed().toUpper();
}

QString callSignFrom(const QString &text)
{
    QString call = text.trimmed();
    qsizetype cut = call.indexOf(QLatin1Char(' '));
    if (cut < 0)
        cut = call.indexOf(QLatin1Char('/'));
    if (cut >= 0)
        call.truncate(cut);
    call = call.trimmed().toUpper();
    // Runs after toUpper(), as lower-case letters would be removed too: "n0call-1" becomes
    // "N0CALL1".
    call.removeIf([](QChar c) {
        return !((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                 (c >= QLatin1Char('0') && c <= QLatin1Char('9')));
    });
    return call;
}

QString callSignInEffect(const QString &commandLineText, const QString &setupCall)
{
    // A "/mycall=" with a blank value counts as absent, so the setup call applies.
    const QString call = myCall(commandLineText);
    return call.isEmpty() ? callSignFrom(setupCall) : call;
}

QString band(const QString &commandLineText)
{
    // Short options must stand before the longer ones that begin with them: "/20" also matches
    // "/2", and the later match replaces "2" with "20".
    static constexpr std::array<const char *, 16> BandOptions = {
        "/2",  "/4",  "/6",  "/8",  "/u",  "/80",  "/40",  "/30",
        "/20", "/17", "/15", "/12", "/10", "/160", "/220", "/432"};
    QString band;
    for (const char *option : BandOptions) {
        if (commandLineText.contains(QLatin1String(option)))
            band = QLatin1String(option + 1);
    }
    return band;
}

} // namespace spotmira::CommandLine
