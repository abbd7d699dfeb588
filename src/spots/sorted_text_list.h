#pragma once

#include <QStringList>

#include <functional>

namespace spotmira {

// Lines kept in ascending order by a case-insensitive comparison of whole lines; a line
// that equals one already held, ignoring case, is not added again.
class SortedTextList {
public:
    SortedTextList() = default;

    // Adds the line unless an equal one is held; returns whether it was added.
    bool add(const QString &line);
    // Replaces the contents with `lines`, sorted and without duplicates.
    void assign(const QStringList &lines);
    bool contains(const QString &line) const { return indexOf(line) >= 0; }
    // Position of the line equal to `line` ignoring case, or -1.
    qsizetype indexOf(const QString &line) const;
    // Removes every line for which `predicate` holds; returns how many went.
    qsizetype removeIf(const std::function<bool(const QString &)> &predicate);
    void clear() { m_lines.clear(); }

    qsizetype count() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    const QString &at(qsizetype i) const { return m_lines.at(i); }
    const QString &last() const { return m_lines.last(); }
    const QStringList &lines() const { return m_lines; }

private:
    QStringList::const_iterator lowerBound(const QString &line) const;

    QStringList m_lines;
};

} // namespace spotmira
