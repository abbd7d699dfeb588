#include "spots/sorted_text_list.h"

#include <algorithm>

namespace spotmira {

namespace {

bool lessIgnoringCase(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

} // namespace

QStringList::const_iterator SortedTextList::lowerBound(const QString &line) const
{
    return std::lower_bound(m_lines.cbegin(), m_lines.cend(), line, lessIgnoringCase);
}

qsizetype SortedTextList::indexOf(const QString &line) const
{
    const auto it = lowerBound(line);
    if (it == m_lines.cend() || QString::compare(*it, line, Qt::CaseInsensitive) != 0)
        return -1;
    return it - m_lines.cbegin();
}

bool SortedTextList::add(const QString &line)
{
    // Lines that begin with their time come in order: most belong after the last one.
    if (m_lines.isEmpty() || lessIgnoringCase(m_lines.last(), line)) {
        m_lines.append(line);
        return true;
    }
    const auto it = lowerBound(line);
    if (it != m_lines.cend() && QString::compare(*it, line, Qt::CaseInsensitive) == 0)
        return false;
    m_lines.insert(it - m_lines.cbegin(), line);
    return true;
}

void SortedTextList::assign(const QStringList &lines)
{
    m_lines = lines;
    // Stable, so that of lines equal but for case the first one read is kept.
    std::stable_sort(m_lines.begin(), m_lines.end(), lessIgnoringCase);
    const auto equalIgnoringCase = [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) == 0;
    };
    m_lines.erase(std::unique(m_lines.begin(), m_lines.end(), equalIgnoringCase), m_lines.end());
}

qsizetype SortedTextList::removeIf(const std::function<bool(const QString &)> &predicate)
{
    return m_lines.removeIf(predicate);
}

} // namespace spotmira
