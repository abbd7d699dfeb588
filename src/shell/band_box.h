#pragma once

#include <QObject>
#include <QString>

class QComboBox;

namespace spotmira {

// When the band selector asks for a band switch. A band chosen from its list, or picked with
// the arrow keys, switches at once; a band being typed switches once, when it is whole: on
// Enter, a choice from the completion, or when the focus leaves the box (the box completes
// what is typed from its list). Texts set by the program switch nothing.
class BandBox : public QObject {
    Q_OBJECT
public:
    explicit BandBox(QComboBox &box, QObject *parent = nullptr);

    // Shows `band` without a switch, as the band now switched to.
    void setText(const QString &band);
    // Lists "MyCall" first, or takes it out, without a switch; a box that showed "MyCall"
    // when it is taken out shows "All" (a fetch for no call would ask for none at all).
    void showMyCall(bool shown);
    // The band a switch went to: the next one is asked for only when the text differs.
    void switched(const QString &band) { m_switchedBand = band; }

signals:
    void switchWanted();

private:
    QComboBox &m_box;
    // The band text of the last switch or of the last setting by the program.
    QString m_switchedBand;
    // The box holds a text being typed, not yet switched to.
    bool m_typed = false;
    bool m_fromCode = false;
};

} // namespace spotmira
