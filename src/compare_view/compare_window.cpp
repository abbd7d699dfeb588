/*
 * Holds the Compare window: a form of choices, the controller that runs the comparison, and the
 * charts and texts that show it. startComparison stores the form, turns it into a CompareQuery and
 * hands that to the controller, whose finished signal leads to showResult. The result is kept in
 * m_result, so switching raw SNR or saving a CSV needs no new comparison. The choices go to the
 * settings as they change and are read back on construction. Several combo boxes are tied to enums
 * by their index, so the order of their entries matters.
 */
#include "compare_view/compare_window.h"

#include "compare/compare_csv.h"
#include "compare/compare_sources.h"
#include "compare/compare_stats.h"
#include "compare_view/compare_view.h"
#include "history/history_spot.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStringListModel>
#include <QVBoxLayout>

namespace spotmira {

namespace {

// Both the display and the stored text use this form. It names no time zone, so the reader of a
// stored text has to set UTC itself.
const QString DateForm = QStringLiteral("yyyy-MM-dd HH:mm");

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *made = new QPushButton(caption, parent);
    made->setObjectName(QLatin1String(name));
    return made;
}

QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

QString defaultChooser(QWidget *parent, const QString &suggested)
{
    // The suggested name's ending decides between the two dialogs. A cancelled dialog returns an
    // empty string, which the callers take as nothing to save.
    const bool png = suggested.endsWith(QLatin1String(".png"));
    return QFileDialog::getSaveFileName(
        parent, png ? QStringLiteral("Save the charts") : QStringLiteral("Save the pairs"),
        suggested,
        png ? QStringLiteral("PNG pictures (*.png)") : QStringLiteral("CSV files (*.csv)"));
}

} // namespace

CompareWindow::CompareWindow(int instance, QWidget *parent)
    : QWidget(parent, Qt::Window), m_instance(instance), m_store(std::make_unique<SettingsStore>()),
      m_now([] { return QDateTime::currentSecsSinceEpoch(); }), m_chooseFile(defaultChooser),
      m_controller(new CompareController(this))
{
    setObjectName(QStringLiteral("CompareWindow"));
    setWindowTitle(QStringLiteral("Compare two stations"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    layout->addLayout(form);
    // A label and its field take two neighbouring columns, so a row's second pair starts at column
    // 2. The buddy sends the label's Alt key to the field.
    const auto labelled = [this, form](int row, int column, const QString &text, QWidget *field) {
        auto *label = new QLabel(text, this);
        label->setBuddy(field);
        form->addWidget(label, row, column);
        form->addWidget(field, row, column + 1);
    };

    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("CompareMode"));
    // The index is cast to CompareMode, stored in the settings and read back as such: entries must
    // keep the order of the enum's values.
    m_mode->addItems({QStringLiteral("Transmitters (same reporter, same slot)"),
                      QStringLiteral("Reporters (same transmitter, same slot)"),
                      QStringLiteral("Own receivers (same transmitter, same slot)")});
    labelled(0, 0, QStringLiteral("&Compare"), m_mode);
    m_source = new QComboBox(this);
    m_source->setObjectName(QStringLiteral("CompareSource"));
    // In the order of SourceChoice, to which startComparison casts the index.
    m_source->addItems({QStringLiteral("History"), QStringLiteral("ClickHouse / wspr.live")});
    labelled(0, 2, QStringLiteral("&Source"), m_source);

    m_a = new QLineEdit(this);
    m_a->setObjectName(QStringLiteral("CompareA"));
    labelled(1, 0, QStringLiteral("&A"), m_a);
    m_b = new QLineEdit(this);
    m_b->setObjectName(QStringLiteral("CompareB"));
    labelled(1, 2, QStringLiteral("&B"), m_b);
    m_receiverIds = new QStringListModel(this);
    // Two completers share one model, as a completer serves one widget at a time. The window is
    // their parent, not the line edit, because a line edit deletes a completer it owns when
    // another or none is set, and offerReceiverIds swaps them at each change of mode.
    m_receiverChoiceA = new QCompleter(m_receiverIds, this);
    m_receiverChoiceB = new QCompleter(m_receiverIds, this);
    for (QCompleter *choice : {m_receiverChoiceA, m_receiverChoiceB}) {
        choice->setCaseSensitivity(Qt::CaseInsensitive);
        choice->setFilterMode(Qt::MatchContains);
    }

    m_band = new QComboBox(this);
    m_band->setObjectName(QStringLiteral("CompareBand"));
    m_band->addItem(QStringLiteral("All bands"));
    for (const int code : HistoryBand::codes()) {
        // The code travels as the entry's data; the first entry, for all bands, has none.
        if (code != HistoryBand::Other)
            m_band->addItem(HistoryBand::label(code), code);
    }
    labelled(2, 0, QStringLiteral("Ba&nd"), m_band);
    m_range = new QComboBox(this);
    m_range->setObjectName(QStringLiteral("CompareRange"));
    // In the order of RangeChoice, which followMode and query() rely on.
    m_range->addItems({QStringLiteral("24 hours"), QStringLiteral("7 days"),
                       QStringLiteral("30 days"), QStringLiteral("From - to")});
    labelled(2, 2, QStringLiteral("&Range"), m_range);

    m_from = new QDateTimeEdit(this);
    m_from->setObjectName(QStringLiteral("CompareFrom"));
    m_to = new QDateTimeEdit(this);
    m_to->setObjectName(QStringLiteral("CompareTo"));
    for (QDateTimeEdit *edit : {m_from, m_to}) {
        // The times typed are UTC and not local; the quoted part of the format is shown as plain
        // text.
        edit->setTimeSpec(Qt::UTC);
        edit->setDisplayFormat(DateForm + QStringLiteral(" 'UTC'"));
    }
    labelled(3, 0, QStringLiteral("&From"), m_from);
    labelled(3, 2, QStringLiteral("&To"), m_to);

    m_raw = new QCheckBox(QStringLiteral("Ra&w SNR (no power correction)"), this);
    m_raw->setObjectName(QStringLiteral("CompareRaw"));
    m_raw->setToolTip(QStringLiteral("Transmitters: show SNR A - SNR B as heard, without "
                                     "taking off the difference of their powers (dBm)"));
    form->addWidget(m_raw, 4, 1, 1, 3);

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    m_start = button(this, "CompareStart", QStringLiteral("Compare"));
    m_cancel = button(this, "CompareCancel", QStringLiteral("Cancel"));
    m_savePng = button(this, "CompareSavePng", QStringLiteral("Save PNG"));
    m_saveCsv = button(this, "CompareSaveCsv", QStringLiteral("Save CSV"));
    for (QPushButton *made : {m_start, m_cancel, m_savePng, m_saveCsv})
        buttons->addWidget(made);
    buttons->addStretch();
    // Nothing runs yet and nothing can be saved; startComparison and showResult switch these
    // later.
    m_cancel->setEnabled(false);
    m_savePng->setEnabled(false);
    m_saveCsv->setEnabled(false);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("CompareStatus"));
    m_status->setWordWrap(true);
    m_sentence = new QLabel(this);
    m_sentence->setObjectName(QStringLiteral("CompareSentence"));
    QFont bold = m_sentence->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_sentence->setFont(bold);
    m_figures = new QLabel(this);
    m_figures->setObjectName(QStringLiteral("CompareFigures"));
    m_figures->setWordWrap(true);
    m_figures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_view = new CompareView(this);
    m_view->setObjectName(QStringLiteral("CompareCharts"));
    layout->addWidget(m_status);
    layout->addWidget(m_sentence);
    layout->addWidget(m_figures);
    layout->addWidget(m_view, 1);
    resize(1100, 760);

    // Loaded before the signals are connected, so filling the form starts no slots. followMode is
    // therefore called by hand to bring the enabled fields in line with the loaded mode and range.
    loadChoices();
    followMode();
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] {
        followMode();
        storeChoices();
    });
    connect(m_range, &QComboBox::currentIndexChanged, this, [this] {
        followMode();
        storeChoices();
    });
    for (QComboBox *box : {m_band, m_source})
        connect(box, &QComboBox::currentIndexChanged, this, &CompareWindow::storeChoices);
    // Stored when a field is left or Return is pressed, not at each key.
    for (QLineEdit *edit : {m_a, m_b})
        connect(edit, &QLineEdit::editingFinished, this, &CompareWindow::storeChoices);
    for (QDateTimeEdit *edit : {m_from, m_to})
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, &CompareWindow::storeChoices);
    // The pairs at hand are worked through again with the other kind of difference; no source is
    // asked.
    connect(m_raw, &QCheckBox::toggled, this, [this] {
        storeChoices();
        showResult(m_result);
    });
    connect(m_start, &QPushButton::clicked, this, &CompareWindow::startComparison);
    connect(m_a, &QLineEdit::returnPressed, this, &CompareWindow::startComparison);
    connect(m_b, &QLineEdit::returnPressed, this, &CompareWindow::startComparison);
    connect(m_cancel, &QPushButton::clicked, m_controller, &CompareController::cancel);
    connect(m_controller, &CompareController::progress, this, &CompareWindow::setStatus);
    connect(m_controller, &CompareController::finished, this, [this](const CompareResult &result) {
        m_start->setEnabled(true);
        m_cancel->setEnabled(false);
        showResult(result);
    });
    connect(m_savePng, &QPushButton::clicked, this, [this] {
        // An empty path means that the choice was cancelled.
        const QString path = m_chooseFile(this, QStringLiteral("Spotmira-compare.png"));
        if (!path.isEmpty())
            savePicture(path);
    });
    connect(m_saveCsv, &QPushButton::clicked, this, [this] {
        const QString path = m_chooseFile(this, QStringLiteral("Spotmira-compare.csv"));
        if (!path.isEmpty())
            saveCsv(path);
    });
}

// Defined where the settings store's full type is known, which the member owning it needs to
// delete it.
CompareWindow::~CompareWindow() = default;

void CompareWindow::loadChoices()
{
    // While this is set storeChoices returns at once. Otherwise a setter's change signal could
    // save a form that is still half filled.
    m_loading = true;
    const SettingValues values = SettingValues::load(*m_store, m_instance);
    m_mode->setCurrentIndex(values.integer(u"WSPRCompareMode"));
    m_a->setText(values.text(u"WSPRCompareA"));
    m_b->setText(values.text(u"WSPRCompareB"));
    // The band is stored by its label. A label that is no longer offered gives -1, which becomes
    // 0, all bands.
    const int band = m_band->findText(values.text(u"WSPRCompareBand"));
    m_band->setCurrentIndex(std::max(0, band));
    m_range->setCurrentIndex(values.integer(u"WSPRCompareRange"));
    m_source->setCurrentIndex(values.integer(u"WSPRCompareSource"));
    m_raw->setChecked(values.flag(u"WSPRCompareRaw"));
    const qint64 now = m_now();
    const auto date = [](const QString &text, qint64 fallback) {
        QDateTime read = QDateTime::fromString(text, DateForm);
        // The parsed text counts as local time at first. Setting the spec keeps the date and the
        // clock time and calls them UTC: 12:00 stays 12:00.
        read.setTimeSpec(Qt::UTC);
        return read.isValid() ? read : QDateTime::fromSecsSinceEpoch(fallback, Qt::UTC);
    };
    // Without a stored time the range is the last day in whole hours: at 10:20 it runs from 10:00
    // the day before to 11:00 today, so the present hour is included.
    m_from->setDateTime(date(values.text(u"WSPRCompareFrom"), now - now % 3600 - 86400));
    m_to->setDateTime(date(values.text(u"WSPRCompareTo"), now - now % 3600 + 3600));
    m_loading = false;
}

void CompareWindow::storeChoices()
{
    if (m_loading)
        return;
    SettingValues values;
    values.setInteger(u"WSPRCompareMode", m_mode->currentIndex());
    values.setText(u"WSPRCompareA", m_a->text().trimmed());
    values.setText(u"WSPRCompareB", m_b->text().trimmed());
    values.setText(u"WSPRCompareBand", m_band->currentText());
    values.setInteger(u"WSPRCompareRange", m_range->currentIndex());
    values.setInteger(u"WSPRCompareSource", m_source->currentIndex());
    values.setFlag(u"WSPRCompareRaw", m_raw->isChecked());
    // Written in UTC to match the reading in loadChoices, and kept even while another range is
    // chosen.
    values.setText(u"WSPRCompareFrom", m_from->dateTime().toUTC().toString(DateForm));
    values.setText(u"WSPRCompareTo", m_to->dateTime().toUTC().toString(DateForm));
    values.save(*m_store, m_instance);
}

void CompareWindow::followMode()
{
    const bool receivers = CompareMode(m_mode->currentIndex()) == CompareMode::Receivers;
    // The own receivers' decodes are their own source.
    m_source->setEnabled(!receivers);
    // A power correction exists for transmitters alone. The tick itself is kept in the other
    // modes, where showResult and saveCsv take the difference as raw whatever it says.
    m_raw->setEnabled(CompareMode(m_mode->currentIndex()) == CompareMode::Transmitters);
    const QString what = receivers ? QStringLiteral("receiver id") : QStringLiteral("call");
    m_a->setPlaceholderText(QStringLiteral("A: %1").arg(what));
    m_b->setPlaceholderText(QStringLiteral("B: %1").arg(what));
    // The suggestions depend on the mode, so they are renewed with it.
    offerReceiverIds();
    const bool fromTo = RangeChoice(m_range->currentIndex()) == RangeChoice::FromTo;
    m_from->setEnabled(fromTo);
    m_to->setEnabled(fromTo);
}

void CompareWindow::offerReceiverIds()
{
    const bool receivers = CompareMode(m_mode->currentIndex()) == CompareMode::Receivers;
    const QStringList ids = receivers ? m_controller->receiverIds() : QStringList();
    // In the other modes the list is empty, which also clears the tooltip below.
    m_receiverIds->setStringList(ids);
    const QString heard =
        ids.isEmpty() ? QString()
                      : QStringLiteral("Receivers heard: ") + ids.join(QStringLiteral(", "));
    m_a->setCompleter(receivers ? m_receiverChoiceA : nullptr);
    m_b->setCompleter(receivers ? m_receiverChoiceB : nullptr);
    for (QLineEdit *edit : {m_a, m_b})
        edit->setToolTip(heard);
}

CompareQuery CompareWindow::query() const
{
    CompareQuery query;
    query.mode = CompareMode(m_mode->currentIndex());
    query.a = m_a->text();
    query.b = m_b->text();
    // Entry 0 leaves the query's band unset, which stands for all bands.
    if (m_band->currentIndex() > 0)
        query.band = m_band->currentData().toInt();
    // Read once, so that both ends of a rolling range are counted from the same second.
    const qint64 now = m_now();
    switch (RangeChoice(m_range->currentIndex())) {
    case RangeChoice::Day:
        query.from = now - 86400;
        break;
    case RangeChoice::Week:
        query.from = now - 7 * 86400;
        break;
    case RangeChoice::Month:
        query.from = now - 30 * 86400;
        break;
    case RangeChoice::FromTo:
        query.from = m_from->dateTime().toSecsSinceEpoch();
        query.to = m_to->dateTime().toSecsSinceEpoch();
        // Returns here because the end was chosen by hand and must not be replaced by the one
        // below.
        return query;
    }
    // The range's end is exclusive, so one second more takes in a spot of the present second: at
    // 1,000,000 a day runs from 913,600 to 1,000,001.
    query.to = now + 1;
    return query;
}

void CompareWindow::startComparison()
{
    storeChoices();
    const CompareQuery asked = query();
    const bool receivers = asked.mode == CompareMode::Receivers;
    // The mode goes before the source box, which is disabled for own receivers but keeps its last
    // choice.
    const auto source = receivers ? CompareController::Source::Receivers
                        : SourceChoice(m_source->currentIndex()) == SourceChoice::History
                            ? CompareController::Source::History
                            : CompareController::Source::Server;
    // Set before compare() is called, so that a finished signal has the last word on buttons and
    // status even if it comes during the call.
    m_start->setEnabled(false);
    m_cancel->setEnabled(true);
    setStatus(QStringLiteral("Comparing..."));
    m_controller->compare(asked, source);
}

void CompareWindow::showResult(const CompareResult &result)
{
    m_result = result;
    const bool raw = m_raw->isChecked() || result.query.mode != CompareMode::Transmitters;
    // The view computes the statistics, so stats() can be read only after this. A result without
    // pairs also passes through here and empties the charts.
    m_view->setResult(result, raw);
    const CompareStats &stats = m_view->stats();
    const bool some = !result.pairs.isEmpty();
    m_savePng->setEnabled(some);
    m_saveCsv->setEnabled(some);
    // A failure comes before the question of pairs: without this order a failed comparison would
    // be reported as one that found nothing.
    if (!result.failure.isEmpty()) {
        setStatus(result.failure);
        m_sentence->clear();
        m_figures->clear();
    } else if (!some) {
        setStatus(CompareSources::emptyText(result));
        m_sentence->clear();
        m_figures->clear();
    } else {
        // Both calls go in with one arg(), so a percent sign typed into one is not taken as a
        // place for the other.
        QString status = QStringLiteral("%1 compared with %2").arg(result.query.a, result.query.b);
        if (result.dropped > 0)
            status += QStringLiteral("; %1 rows of the answer left out (values out of range)")
                          .arg(result.dropped);
        setStatus(status + QLatin1Char('.'));
        m_sentence->setText(stats.sentence());
        // The first arg() fills %1, and the second fills %2 to %7 in one go. %6 stays empty
        // outside the transmitter mode, where no word on power is needed.
        m_figures->setText(
            QStringLiteral("Pairs: %1. Mean difference (A - B): %2 dB, median %3 dB, 95 % "
                           "interval %4 to %5 dB%6. %7.")
                .arg(stats.count)
                .arg(QString::number(stats.mean, 'f', 1), QString::number(stats.median, 'f', 1),
                     QString::number(stats.low, 'f', 1), QString::number(stats.high, 'f', 1),
                     result.query.mode == CompareMode::Transmitters
                         ? (raw ? QStringLiteral(", raw SNR")
                                : QStringLiteral(", corrected for the power"))
                         : QString(),
                     capitalised(CompareSources::unpartneredText(result))));
    }
    // Sent for failures and empty results too, and again after a change of the raw box.
    emit comparisonShown();
}

QString CompareWindow::statusText() const
{
    return m_status->text();
}

void CompareWindow::setStatus(const QString &text)
{
    m_status->setText(text);
}

QString CompareWindow::savePicture(const QString &path)
{
    // A fixed size, so the saved picture doesn't depend on how large the window is.
    const QImage picture = m_view->picture(QSize(1200, 720));
    // QSaveFile writes beside the target and replaces it on commit(). A failed encoding cancels
    // the writing, so an earlier file of that name stays as it was.
    QSaveFile file(path);
    QString error;
    if (!file.open(QIODevice::WriteOnly))
        error = file.errorString();
    else if (!picture.save(&file, "PNG")) {
        file.cancelWriting();
        error = QStringLiteral("the picture could not be encoded");
    } else if (!file.commit()) {
        error = file.errorString();
    }
    setStatus(error.isEmpty() ? QStringLiteral("Saved %1").arg(path)
                              : QStringLiteral("Not saved: %1: %2").arg(path, error));
    // Empty when the picture was saved, else the reason that the status also shows.
    return error;
}

QString CompareWindow::saveCsv(const QString &path)
{
    // The same rule as in showResult, so that the file holds the kind of difference the charts
    // show.
    const bool raw = m_raw->isChecked() || m_result.query.mode != CompareMode::Transmitters;
    const QString error = CompareCsv::save(path, m_result, raw);
    setStatus(error.isEmpty() ? QStringLiteral("Saved %1 (%2 pairs)")
                                    .arg(path, QString::number(m_result.pairs.size()))
                              : QStringLiteral("Not saved: %1: %2").arg(path, error));
    return error;
}

void CompareWindow::closeEvent(QCloseEvent *event)
{
    // A line edit still being typed in may not have reported editingFinished yet, so its text is
    // stored here.
    storeChoices();
    // A comparison still running is not left to work for a closed window.
    m_controller->cancel();
    QWidget::closeEvent(event);
}

} // namespace spotmira
