/*
 * Turns the choices in a row of controls into a query, gets the matching charts and draws them on
 * a canvas that answers the mouse. refresh() builds the query and sends it either to the shared
 * controller, which answers through its chartsReady signal, or to a background job that asks a
 * ClickHouse server. Both answers meet in showCharts(), but only after a check that they still fit
 * the latest request and the chosen source. Edits of the server and of the days to keep are stored
 * in the settings first and then handed to the controller.
 */
#include "history_view/history_window.h"

#include "history/clickhouse_client.h"
#include "history/clickhouse_history.h"
#include "history/history_controller.h"
#include "history/history_spot.h"
#include "platform/background_jobs.h"
#include "settings/password_protection.h"
#include "settings/server_address.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"
#include "spots/band_table.h"
#include "view/message_box.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>

namespace spotmira {

namespace {

// The three texts are filled in by one arg() call, and the numbers that follow take the lowest
// markers left, %4 to %6, so the order of the calls matters. A frequency of 14097100 Hz reads
// 14.097100 MHz.
QString pointText(const HistoryPoint &point)
{
    return QStringLiteral("%1 UTC  %2 heard by %3\n%4 dB  %5 km  %6 MHz")
        .arg(QDateTime::fromSecsSinceEpoch(point.time, Qt::UTC)
                 .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             point.txSign, point.rxSign)
        .arg(point.snr)
        .arg(point.distance)
        .arg(double(point.hertz) / 1e6, 0, 'f', 6);
}

} // namespace

HistoryChartView::HistoryChartView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HistoryCharts"));
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // no hint.
    setMouseTracking(true);
    setMinimumSize(480, 360);
}

void HistoryChartView::setCharts(const HistoryCharts &charts)
{
    m_scene.setCharts(charts);
    // Laid out at once, so the point positions belong to the new charts before the next paint.
    m_scene.layOut(size());
    update();
}

QImage HistoryChartView::picture()
{
    // The image has one pixel per logical unit of the widget, whatever the screen's scale factor
    // is.
    QImage image(size(), QImage::Format_RGB32);
    QPainter painter(&image);
    m_scene.paint(painter, size());
    return image;
}

void HistoryChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_scene.paint(painter, size());
}

void HistoryChartView::mouseMoveEvent(QMouseEvent *event)
{
    // The widget may have been resized since the last paint, so the points are placed for the
    // present size before the search. The index found also counts in charts().points.
    m_scene.layOut(size());
    const qsizetype index = m_scene.pointAt(event->position());
    if (index < 0)
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(),
                           pointText(m_scene.charts().points.at(index)), this);
}

void HistoryChartView::mousePressEvent(QMouseEvent *event)
{
    m_scene.layOut(size());
    const qsizetype index = m_scene.pointAt(event->position());
    if (event->button() == Qt::LeftButton && index >= 0)
        emit pointClicked(index);
}

// The order of the members matters: m_passwords takes its key file's place from m_store, so
// m_store must stay declared before it in the class.
HistoryWindow::HistoryWindow(int instance, HistoryController *history,
                             const QString &wsprLiveAddress, QWidget *parent)
    : QWidget(parent, Qt::Window), m_instance(instance), m_history(history),
      m_wsprLiveAddress(wsprLiveAddress), m_store(std::make_unique<SettingsStore>()),
      m_passwords(std::make_unique<PasswordProtection>(
          PasswordProtection::keyFileBeside(m_store->fileName()))),
      m_jobs(new BackgroundJobs(this)), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("Spotmira history"));
    buildControls();
    resize(1000, 720);

    // The controller is shared and its answers carry no ticket, so an answer is recognised by its
    // query. One that arrives after the choice changed, or after the source was switched to the
    // server, is not drawn.
    connect(m_history, &HistoryController::chartsReady, this, [this](const HistoryCharts &charts) {
        if (m_sourceBox->currentIndex() == Local && charts.query == m_asked)
            showCharts(charts);
    });
    // New fetches show while the window is open.
    connect(m_history, &HistoryController::stored, this, [this] {
        // A hidden window skips the work, because showEvent() refreshes when it is shown again.
        if (isVisible())
            refresh();
    });
    connect(m_history, &HistoryController::exportProgress, this, [this](qint64 sent) {
        setStatus(QStringLiteral("Exporting to %1: %2 spots sent").arg(shownAddress()).arg(sent));
    });
    connect(
        m_history, &HistoryController::exportFinished, this,
        [this](const QString &failure, qint64 sent, const QString &summary) {
            // The button comes back after a failure as well as after a success, since
            // exportToServer() disables it and this is where it is enabled again.
            m_exportButton->setEnabled(true);
            setStatus(
                failure.isEmpty()
                    ? QStringLiteral("Exported %1 spots to %2 (%3)")
                          .arg(sent)
                          .arg(shownAddress(), summary)
                    : QStringLiteral("Export stopped after %1 spots: %2").arg(sent).arg(failure));
        });
    connect(m_view, &HistoryChartView::pointClicked, this, [this](qsizetype index) {
        // The view reports an index, which holds only for the charts it has now. It is turned into
        // the point itself here, while those charts are still in place.
        emit pointClicked(m_view->scene().charts().points.at(index));
    });
}

HistoryWindow::~HistoryWindow()
{
    // The jobs' completions use this window, and m_jobs, being a child object, is destroyed only
    // after the window's own members. The jobs are therefore cancelled first.
    m_jobs->cancelAll();
}

// The signals are connected after the widgets have their first values. Setting the range or the
// band here therefore starts no refresh() before the canvas and the status line exist.
void HistoryWindow::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QHBoxLayout;
    layout->addLayout(bar);
    // The ClickHouse server on a row of its own, so that its address has room.
    auto *serverBar = new QHBoxLayout;
    layout->addLayout(serverBar);
    const auto named = [](QWidget *widget, const char *name, const QString &hint) {
        widget->setObjectName(QLatin1String(name));
        widget->setToolTip(hint);
        widget->setAccessibleName(QLatin1String(name));
        return widget;
    };

    m_subjectBox = new QComboBox(this);
    // The position of each entry is cast to HistorySubject in currentQuery(), so the order of
    // these texts must follow that enum.
    m_subjectBox->addItems({QStringLiteral("Call as transmitter"),
                            QStringLiteral("Call as reporter"), QStringLiteral("Band")});
    named(m_subjectBox, "HistorySubject", QStringLiteral("What the charts are about"));
    bar->addWidget(m_subjectBox);
    m_callField = new QLineEdit(this);
    m_callField->setMaximumWidth(110);
    named(m_callField, "HistoryCall", QStringLiteral("The call sign; your own by default"));
    bar->addWidget(m_callField);
    m_bandBox = new QComboBox(this);
    m_bandBox->addItems(BandTable::selectorTexts());
    m_bandBox->setCurrentText(QStringLiteral("20"));
    named(m_bandBox, "HistoryBand", QStringLiteral("The band the charts show"));
    bar->addWidget(m_bandBox);
    m_rangeBox = new QComboBox(this);
    // The entries stand in the order of RangeHours, which is indexed by the position chosen here.
    // A new range needs an entry in both places.
    m_rangeBox->addItems({QStringLiteral("6 h"), QStringLiteral("24 h"), QStringLiteral("7 days"),
                          QStringLiteral("30 days")});
    m_rangeBox->setCurrentIndex(1);
    named(m_rangeBox, "HistoryRange", QStringLiteral("How far back the charts go"));
    bar->addWidget(m_rangeBox);
    m_sourceBox = new QComboBox(this);
    // The order follows the Source enum: Local is 0 and ClickHouse is 1.
    m_sourceBox->addItems({QStringLiteral("This computer"), QStringLiteral("ClickHouse server")});
    named(m_sourceBox, "HistorySource",
          QStringLiteral("The spots kept here, or a ClickHouse server's (wspr.live or your own)"));
    bar->addWidget(m_sourceBox);
    const HistoryServer server = HistoryServer::load(*m_store, *m_passwords, m_instance);
    m_addressField = new QLineEdit(server.address, this);
    // The placeholder names the address used while the field is empty, in its redacted form.
    m_addressField->setPlaceholderText(ServerAddress::redacted(m_wsprLiveAddress));
    named(m_addressField, "HistoryAddress",
          QStringLiteral("Your own ClickHouse server's HTTP base address (scheme, host, port, "
                         "path; no query); empty: wspr.live. Replay asks it too"));
    auto *serverCaption = new QLabel(QStringLiteral("ClickHouse server"), this);
    serverCaption->setBuddy(m_addressField);
    serverBar->addWidget(serverCaption);
    serverBar->addWidget(m_addressField, 1);
    m_userField = new QLineEdit(server.user, this);
    m_userField->setPlaceholderText(QStringLiteral("user"));
    m_userField->setMaximumWidth(160);
    named(m_userField, "HistoryUser",
          QStringLiteral("The user your ClickHouse server is asked as; empty: its default user"));
    serverBar->addWidget(m_userField);
    m_passwordField = new QLineEdit(server.password, this);
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setPlaceholderText(QStringLiteral("password"));
    m_passwordField->setMaximumWidth(160);
    named(m_passwordField, "HistoryPassword",
          QStringLiteral("The password of your ClickHouse server's user; stored protected"));
    serverBar->addWidget(m_passwordField);
    bar->addStretch(1);
    auto *daysCaption = new QLabel(QStringLiteral("History days"), this);
    bar->addWidget(daysCaption);
    m_daysBox = new QSpinBox(this);
    // The range is set before the value, because a spin box clamps its value to the range it has,
    // by default 0 to 99.
    m_daysBox->setRange(0, 3650);
    m_daysBox->setValue(m_history->retentionDays());
    named(m_daysBox, "HistoryDays",
          QStringLiteral("Days of spots this computer keeps; 0 keeps none. Applied on Enter or "
                         "when you leave the box; asks before deleting spots"));
    daysCaption->setBuddy(m_daysBox);
    bar->addWidget(m_daysBox);
    m_pictureButton = new QPushButton(QStringLiteral("Save PNG"), this);
    named(m_pictureButton, "HistorySavePng", QStringLiteral("Save the charts as a PNG picture"));
    bar->addWidget(m_pictureButton);
    m_exportButton = new QPushButton(QStringLiteral("Export history to ClickHouse"), this);
    named(m_exportButton, "HistoryExport",
          QStringLiteral("Copy the spots kept here to your own ClickHouse server"));
    serverBar->addWidget(m_exportButton);

    m_view = new HistoryChartView(this);
    layout->addWidget(m_view, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("HistoryStatus"));
    layout->addWidget(m_status);

    // A band query needs no call and a call query needs no band, so only the field that counts is
    // shown.
    const auto choiceChanged = [this] {
        const bool band = m_subjectBox->currentIndex() == int(HistorySubject::Band);
        m_callField->setVisible(!band);
        m_bandBox->setVisible(band);
        refresh();
    };
    connect(m_subjectBox, &QComboBox::currentIndexChanged, this, choiceChanged);
    connect(m_bandBox, &QComboBox::currentIndexChanged, this, &HistoryWindow::refresh);
    connect(m_rangeBox, &QComboBox::currentIndexChanged, this, &HistoryWindow::refresh);
    connect(m_sourceBox, &QComboBox::currentIndexChanged, this, &HistoryWindow::refresh);
    connect(m_callField, &QLineEdit::editingFinished, this, &HistoryWindow::refresh);
    connect(m_addressField, &QLineEdit::editingFinished, this, [this] {
        // A user and password typed into the address move to their own fields: the password
        // is never shown, and the address stays a base address.
        const QString typed = m_addressField->text().trimmed();
        // Each part is read from the text as it was typed, and a part that is missing leaves its
        // field alone. For user:word@host the two fields are filled and the address loses its
        // login. setText() does not emit editingFinished, so applyServer() runs once from here,
        // after the three fields agree.
        if (const QString user = ServerAddress::user(typed); !user.isEmpty())
            m_userField->setText(user);
        if (const QString password = ServerAddress::password(typed); !password.isEmpty())
            m_passwordField->setText(password);
        if (const QString bare = ServerAddress::withoutUser(typed); bare != typed)
            m_addressField->setText(bare);
        applyServer();
    });
    for (QLineEdit *field : {m_userField, m_passwordField})
        connect(field, &QLineEdit::editingFinished, this, &HistoryWindow::applyServer);
    // Applied when the typing is done (Enter, or the focus leaving the box), never at each
    // keystroke: "10" typed over "30" passes through "1".
    connect(m_daysBox, &QSpinBox::editingFinished, this, &HistoryWindow::applyDays);
    connect(m_pictureButton, &QPushButton::clicked, this, &HistoryWindow::askSaveFile);
    connect(m_exportButton, &QPushButton::clicked, this, &HistoryWindow::exportToServer);
    // The first subject is a call, and choiceChanged runs only on a change, so the starting state
    // is set by hand.
    m_bandBox->hide();
}

void HistoryWindow::setCallSign(const QString &call)
{
    // A call already in the field stays, so opening the window again does not replace what was
    // typed.
    if (m_callField->text().isEmpty())
        m_callField->setText(call.toUpper());
}

void HistoryWindow::setNow(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

QString HistoryWindow::serverAddress() const
{
    const QString own = m_addressField->text().trimmed();
    return own.isEmpty() ? m_wsprLiveAddress : own;
}

ClickHouseLogin HistoryWindow::login() const
{
    // With the address empty the charts ask wspr.live, and a user or password still standing in
    // the fields must not be sent there.
    if (m_addressField->text().trimmed().isEmpty())
        return {};
    return {m_userField->text().trimmed(), m_passwordField->text()};
}

QString HistoryWindow::shownAddress() const
{
    return ServerAddress::redacted(serverAddress());
}

// Writes the three fields as they stand, an empty address included. There is no sync here;
// closeEvent() does that.
bool HistoryWindow::saveServer()
{
    HistoryServer server;
    server.address = m_addressField->text().trimmed();
    server.user = m_userField->text().trimmed();
    server.password = m_passwordField->text();
    if (server.save(*m_store, *m_passwords, m_instance))
        return true;
    setStatus(QStringLiteral("The ClickHouse password cannot be protected here; the server is "
                             "not stored"));
    return false;
}

void HistoryWindow::applyServer()
{
    const QString own = m_addressField->text().trimmed();
    // An empty address is valid and stands for wspr.live, so only a typed one is checked. An empty
    // failure text means that it can be used.
    if (const QString failure = own.isEmpty() ? QString() : ClickHouseClient::addressFailure(own);
        !failure.isEmpty()) {
        setStatus(QStringLiteral("Not used: ") + failure);
        return;
    }
    const ClickHouseLogin chosen = login();
    // editingFinished also comes when the focus merely leaves a field. Without this test, tabbing
    // through the fields would save and ask again each time.
    if (own == m_history->serverAddress() && chosen == m_history->serverLogin())
        return;
    // Stored before the controller hears of it: when the password cannot be protected, the
    // controller keeps its former server and the settings do not differ from it.
    if (!saveServer())
        return;
    m_history->setServer(own, chosen);
    // Charts of the local history do not depend on the server, so they are left alone.
    if (m_sourceBox->currentIndex() == ClickHouse)
        refresh();
}

// The count of spots to delete comes back through a callback, so the new value is applied there
// and not on return. m_daysAsked stays set from the request until the answer, which turns away
// further calls in between.
void HistoryWindow::applyDays()
{
    const int days = m_daysBox->value();
    // Asking moves the focus, which ends the editing once more: one question at a time.
    if (m_daysAsked || days == m_history->retentionDays())
        return;
    m_daysAsked = true;
    // The callback may run when the window is gone, so it holds a guarded pointer instead of a
    // bare one.
    QPointer<HistoryWindow> self = this;
    m_history->countPrunable(days, [self, days](qint64 spots, qint64 cutoff) {
        if (!self)
            return;
        bool apply = true;
        // When nothing would be deleted, as when the days are raised and no spot is too old, the
        // value is applied without a question.
        if (spots > 0) {
            const QString question =
                days == 0 ? QStringLiteral("Delete all %1 spots kept, and keep none from now on?")
                                .arg(spots)
                          : QStringLiteral("Delete %1 spots older than %2?")
                                .arg(spots)
                                .arg(QDateTime::fromSecsSinceEpoch(cutoff, Qt::UTC)
                                         .toString(QStringLiteral("yyyy-MM-dd")));
            apply = askQuestion(self, QStringLiteral("History days"), question);
        }
        // Checked a second time because the window can be destroyed while the question is open.
        if (!self)
            return;
        self->m_daysAsked = false;
        if (!apply) {
            // A refusal puts the days in force back into the box, so that it does not show a value
            // that was not applied.
            self->m_daysBox->setValue(self->m_history->retentionDays());
            return;
        }
        SettingValues values;
        values.setInteger(u"WSPRHistoryDays", days);
        values.save(*self->m_store, self->m_instance);
        self->m_store->sync();
        self->m_history->setRetentionDays(days);
        // A value changed again while the count ran is applied in its turn.
        if (self->m_daysBox->value() != days)
            self->applyDays();
    });
}

HistoryQuery HistoryWindow::currentQuery() const
{
    HistoryQuery query;
    query.subject = HistorySubject(m_subjectBox->currentIndex());
    query.call = m_callField->text().trimmed().toUpper();
    query.band = HistoryBand::ofSelector(m_bandBox->currentText()).value_or(14);
    // The range ends with the minute under way.
    query.to = m_now().toSecsSinceEpoch() / 60 * 60 + 60;
    // At 12:34:20 the range ends at 12:35:00, and with "24 h" (position 1) it starts at 12:35:00
    // the day before. A combo box without a selection reports -1, which is raised to 0 to stay
    // inside RangeHours.
    query.from = query.to - qint64(RangeHours[std::max(0, m_rangeBox->currentIndex())]) * 3600;
    return query;
}

void HistoryWindow::refresh()
{
    // Kept for the chartsReady handler, which compares answers with it, so it must be set before
    // the request goes out.
    m_asked = currentQuery();
    // Charts about a call cannot be asked for without one. Empty charts with a failure text take
    // the usual way through showCharts(), so the canvas and the status line both give the reason.
    if (m_asked.subject != HistorySubject::Band && m_asked.call.isEmpty()) {
        HistoryCharts none;
        none.query = m_asked;
        none.failure = QStringLiteral("type a call sign");
        showCharts(none);
        return;
    }
    if (m_sourceBox->currentIndex() == Local) {
        setStatus(QStringLiteral("Reading the history kept here…"));
        m_history->requestCharts(m_asked);
        return;
    }
    // If the range changes while a request with ticket 1 runs, the next one gets ticket 2, and the
    // late answer to the first no longer matches and is dropped.
    const quint64 ticket = ++m_serverTicket;
    const QString address = serverAddress();
    setStatus(QStringLiteral("Asking %1…").arg(ServerAddress::redacted(address)));
    // The client and the query are copied into the job on the window's thread, so the work reads
    // neither the widgets nor m_asked, which may change meanwhile. The flag is passed on so that a
    // cancelled job can end early.
    m_jobs->run<HistoryCharts>(
        [server = ClickHouseClient(address, login()),
         query = m_asked](const std::atomic_bool &cancelled) {
            return ClickHouseHistory::charts(server, query, &cancelled);
        },
        [this, ticket](HistoryCharts charts) {
            if (ticket == m_serverTicket && m_sourceBox->currentIndex() == ClickHouse)
                showCharts(charts);
        });
}

void HistoryWindow::showCharts(const HistoryCharts &charts)
{
    // Dropped rows and a cut answer go to the log only; the charts are still drawn from the rows
    // that were kept.
    if (charts.droppedRows > 0)
        emit logLine(QStringLiteral("History: %1 rows of the answer from %2 dropped: outside "
                                    "the range, bands or numbers asked for")
                         .arg(charts.droppedRows)
                         .arg(shownAddress()));
    if (charts.cut)
        emit logLine(QStringLiteral("History: the answer from %1 held more rows than the charts "
                                    "draw; the rest was not read")
                         .arg(shownAddress()));
    // The scene must hold the new charts before message() is asked for below, since its text is
    // about the charts it has.
    m_view->setCharts(charts);
    const QString where =
        m_sourceBox->currentIndex() == Local ? QStringLiteral("this computer") : shownAddress();
    // Both a failure and an empty result take their words from the scene, so the status line and
    // the canvas agree.
    if (!charts.failure.isEmpty() || charts.isEmpty())
        setStatus(m_view->scene().message());
    else
        setStatus(QStringLiteral("%1 spots from %2%3")
                      .arg(charts.spotCount())
                      .arg(where)
                      .arg(charts.points.size() < charts.spotCount()
                               ? QStringLiteral("; the SNR chart shows the newest %1")
                                     .arg(charts.points.size())
                               : QString()));
    // Sent for failures and empty results too, so whoever waits for a refresh() hears of its end
    // in those cases as well.
    emit chartsShown();
}

QString HistoryWindow::statusText() const
{
    return m_status->text();
}

void HistoryWindow::setStatus(const QString &text)
{
    m_status->setText(text);
}

void HistoryWindow::askSaveFile()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save the charts"),
                                                      QStringLiteral("Spotmira-history.png"),
                                                      QStringLiteral("PNG pictures (*.png)"));
    // The dialog returns an empty path when it is cancelled.
    if (!path.isEmpty())
        savePicture(path);
}

void HistoryWindow::savePicture(const QString &path)
{
    // The charts are painted here because widgets belong to the window's thread. The job gets its
    // own QImage value, so charts that change during the write do not reach the file.
    const QImage picture = m_view->picture();
    m_jobs->run<QString>(
        [picture, path](const std::atomic_bool &) {
            // Written whole or not at all.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return file.errorString();
            // The format is named, so the file is a PNG even if the chosen name has another
            // ending.
            if (!picture.save(&file, "PNG")) {
                file.cancelWriting();
                return QStringLiteral("the picture could not be encoded");
            }
            // The file takes its final name only in commit(), which can fail by itself, for
            // instance on a full disk. An empty text stands for success.
            return file.commit() ? QString() : file.errorString();
        },
        [this, path](QString error) {
            setStatus(error.isEmpty() ? QStringLiteral("Saved %1").arg(path)
                                      : QStringLiteral("Not saved: %1: %2").arg(path, error));
            emit pictureSaved(path, error);
        });
}

void HistoryWindow::exportToServer()
{
    if (m_addressField->text().trimmed().isEmpty()) {
        setStatus(QStringLiteral("Export needs your own ClickHouse server: type its address "
                                 "(wspr.live takes no spots)"));
        return;
    }
    // Checked here as well as in applyServer(), which returns nothing and would let the export go
    // on with an address that cannot be used.
    if (const QString failure = ClickHouseClient::addressFailure(serverAddress());
        !failure.isEmpty()) {
        setStatus(QStringLiteral("Not exported: ") + failure);
        return;
    }
    // Stores the server and hands it to the controller first. If the charts show the server, this
    // may also start a refresh, whose status text the export's then replaces.
    applyServer();
    // Disabled until exportFinished arrives, so a second click cannot start another export
    // meanwhile.
    m_exportButton->setEnabled(false);
    setStatus(QStringLiteral("Exporting to %1…").arg(shownAddress()));
    m_history->exportTo(serverAddress(), login());
}

void HistoryWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Catches up with the fetches stored while the window was hidden, and moves the end of the
    // range to the present minute.
    refresh();
}

void HistoryWindow::closeEvent(QCloseEvent *event)
{
    m_store->sync();
    QWidget::closeEvent(event);
}

} // namespace spotmira
