/*
 * Builds a small raised frame with a search field above three buttons. The constructor connects no
 * signals: the controls are public members, and reacting to them is left to the code that holds
 * the panel.
 */
#include "view/find_panel.h"

#include "view/controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace spotmira {

using namespace controls;

FindPanel::FindPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Panel2"));
    setGeometry(520, 8, 161, 73);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setToolTip(QStringLiteral("Find Feature. Enter your search term and press Find."));
    setBackground(this, QColor(255, 251, 240));

    label(this, QStringLiteral("Find"), {8, 8});
    searchField = upperCaseEdit(this, QStringLiteral("Edit28"), {40, 4, 113, 21}, {},
                                QStringLiteral("Enter callsign or prefix to find.."));
    // Three buttons 45 wide, starting 50 apart, end at 153 like the field, leaving 8 of the
    // frame's 161.
    findButton = button(this, QStringLiteral("Button17"), {8, 30, 45, 21}, QStringLiteral("Find"),
                        QStringLiteral("Find matching info"));
    nextButton = button(this, QStringLiteral("Button18"), {58, 30, 45, 21}, QStringLiteral("Next"),
                        QStringLiteral("Look for another match.."));
    closeButton = button(this, QStringLiteral("Button19"), {108, 30, 45, 21},
                         QStringLiteral("Close"), QStringLiteral("Close the Find function."));
    // A child not hidden explicitly would appear together with its parent.
    hide();
}

} // namespace spotmira
