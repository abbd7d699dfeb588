/*
 * Sorts changes of the box's text into choices, unfinished typing and settings by the program,
 * using two flags and the last band switched to. The slot on switchWanted() has to call
 * switched(), or leaving the box would ask for the same band again.
 */
#include "shell/band_box.h"

#include <QComboBox>
#include <QLineEdit>

namespace spotmira {

BandBox::BandBox(QComboBox &box, QObject *parent) : QObject(parent), m_box(box)
{
    // Qt's line edit sends textEdited before textChanged, so typing is flagged by the time the
    // next handler tests it.
    connect(m_box.lineEdit(), &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(&m_box, &QComboBox::currentTextChanged, this, [this] {
        if (!m_fromCode && !m_typed)
            emit switchWanted();
    });
    const auto chosen = [this] {
        m_typed = false;
        if (m_box.currentText() != m_switchedBand)
            emit switchWanted();
    };
    connect(&m_box, &QComboBox::activated, this, chosen);
    connect(m_box.lineEdit(), &QLineEdit::editingFinished, this, chosen);
}

void BandBox::setText(const QString &band)
{
    m_fromCode = true;
    m_typed = false;
    m_box.setEditText(band);
    m_switchedBand = band;
    m_fromCode = false;
}

void BandBox::showMyCall(bool shown)
{
    const bool listed = m_box.count() > 0 && m_box.itemText(0) == QLatin1String("MyCall");
    if (shown == listed)
        return;
    // Read before the removal, which can itself change the box's text.
    const bool chosen = m_box.currentText() == QLatin1String("MyCall");
    m_fromCode = true;
    if (shown)
        m_box.insertItem(0, QStringLiteral("MyCall"));
    else
        m_box.removeItem(0);
    m_fromCode = false;
    if (!shown && chosen)
        m_box.setCurrentText(QStringLiteral("All"));
}

} // namespace spotmira
