// The window tests' lookups by role and caption, on a small form of their own: a control is
// found the way a user and the accessibility bus find it, and a caption that fits no control,
// or more than one shown control, finds none.
#include "support/find_control.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace spotmira::testing;

class TestFindControl : public QObject {
    Q_OBJECT
private:
    QWidget m_form;
    QPushButton *m_setup = new QPushButton(QStringLiteral("&Setup"), &m_form);
    QPushButton *m_clearShown = new QPushButton(QStringLiteral("Clear"), &m_form);
    QPushButton *m_clearHidden = new QPushButton(QStringLiteral("Clear"), &m_form);
    QCheckBox *m_alerts = new QCheckBox(QStringLiteral("Alerts"), &m_form);
    QLabel *m_alertsCaption = new QLabel(QStringLiteral("Alerts"), &m_form);
    QComboBox *m_bands = new QComboBox(&m_form);
    QComboBox *m_unlabelled = new QComboBox(&m_form);
    QLineEdit *m_exclude = new QLineEdit(&m_form);
    QTableView *m_grid = new QTableView(&m_form);
    // A frozen heading row, as the spot grid has, inside the grid.
    QTableView *m_heading = new QTableView(m_grid);

private slots:
    void initTestCase()
    {
        m_setup->setObjectName(QStringLiteral("Button9"));
        m_clearShown->setObjectName(QStringLiteral("Button2"));
        m_clearHidden->setObjectName(QStringLiteral("Button3"));
        m_clearHidden->hide();
        m_bands->addItems({QStringLiteral("All"), QStringLiteral("20")});
        (new QLabel(QStringLiteral("Band"), &m_form))->setBuddy(m_bands);
        m_unlabelled->addItem(QStringLiteral("Band"));
        (new QLabel(QStringLiteral("Exclude:"), &m_form))->setBuddy(m_exclude);
        m_form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_form));
    }

    void aButtonByItsCaptionWithoutTheShortcutMark()
    {
        QCOMPARE(button(m_form, "Setup"), m_setup);
        QCOMPARE(control<QPushButton>(m_form, "Button9"), m_setup);
    }

    void ofTwoButtonsAlikeTheShownOne()
    {
        QCOMPARE(button(m_form, "Clear"), m_clearShown);
        m_clearHidden->show();
        QTest::ignoreMessage(QtWarningMsg, "a control named \"Clear\" in : Button2, Button3");
        QVERIFY(!button(m_form, "Clear"));
        m_clearHidden->hide();
    }

    void aCheckBoxByItsTextNotALabelOfTheSameText()
    {
        QCOMPARE(checkBox(m_form, "Alerts"), m_alerts);
        QVERIFY(!m_alertsCaption->buddy());
    }

    // On Linux a drop-down list's accessible name is its value: it is found by its label.
    void aBoxByTheLabelThatIsItsBuddy()
    {
        QCOMPARE(comboBox(m_form, "Band"), m_bands);
        QCOMPARE(textBox(m_form, "Exclude"), m_exclude);
        QCOMPARE(textBox(m_form, "Exclude:"), m_exclude);
        QTest::ignoreMessage(QtWarningMsg, "a control labelled \"Spotter\" in : none");
        QVERIFY(!textBox(m_form, "Spotter"));
    }

    void theTableWithoutTheRowInsideIt() { QCOMPARE(table(m_form), m_grid); }
};

QTEST_MAIN(TestFindControl)
#include "tst_find_control.moc"
