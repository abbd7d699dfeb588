#include "platform/tone_output.h"
#include "platform/tone_queue.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace spotmira;

namespace {

// Points ALSA's "default" device at a configuration of the test's own.
void useAlsaConfig(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(path));
}

// Sign changes of 16-bit mono samples.
int crossingsOf(const QByteArray &bytes)
{
    int crossings = 0;
    short previous = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        short sample = 0;
        std::memcpy(&sample, bytes.constData() + i, 2);
        if ((previous < 0) != (sample < 0))
            ++crossings;
        previous = sample;
    }
    return crossings;
}

// The read end of a pipe that the device writes into. The test holds a write end of its own
// (it writes nothing), so that the pipe never ends between two tones.
class Pipe {
public:
    explicit Pipe(const QString &fifo)
        : m_read(::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK)),
          m_write(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK))
    {
        if (m_read >= 0)
            ::fcntl(m_read, F_SETFL, 0);
    }
    ~Pipe()
    {
        closeWriteEnd();
        if (m_read >= 0)
            ::close(m_read);
    }
    bool isOpen() const { return m_read >= 0 && m_write >= 0; }
    // Waits for `count` bytes; fewer when the pipe ends first.
    QByteArray read(qsizetype count)
    {
        QByteArray bytes;
        char buffer[4096];
        while (bytes.size() < count) {
            const ssize_t n =
                ::read(m_read, buffer, size_t(std::min<qsizetype>(count - bytes.size(), 4096)));
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        return bytes;
    }
    void closeWriteEnd()
    {
        if (m_write >= 0)
            ::close(m_write);
        m_write = -1;
    }

private:
    int m_read;
    int m_write;
};

// ALSA's "default" device writing raw samples into `fifo`.
void useFifoDevice(const QTemporaryDir &dir, const QString &fifo)
{
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    useAlsaConfig(dir.filePath(QStringLiteral("asound.conf")),
                  "pcm.!default { type file; slave.pcm { type null }; file \"" +
                      QFile::encodeName(fifo) + "\"; format \"raw\" }\n");
}

} // namespace

class TestToneOutput : public QObject {
    Q_OBJECT
private slots:
    void capturesASineTone()
    {
        QTemporaryDir dir;
        const QString raw = dir.filePath(QStringLiteral("tone.raw"));
        // The file plugin stores what is played in the raw file, and its null slave swallows the
        // sound, so no sound hardware is needed.
        useAlsaConfig(dir.filePath(QStringLiteral("asound.conf")),
                      "pcm.!default { type file; slave.pcm { type null }; file \"" +
                          QFile::encodeName(raw) + "\"; format \"raw\" }\n");
        AlsaToneOutput tones;
        QVERIFY(tones.play(1200, 100));

        // The file is read straight after play(), which therefore must have delivered all samples
        // by the time it returns.
        QFile file(raw);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // 100 ms of 16-bit mono at 48 kHz.
        QCOMPARE(bytes.size(), 4800 * 2);
        int crossings = 0;
        short previous = 0;
        for (int i = 0; i < 4800; ++i) {
            short sample = 0;
            std::memcpy(&sample, bytes.constData() + 2 * i, 2);
            // Zero counts as positive here, so silence gives no sign changes at all.
            if ((previous < 0) != (sample < 0))
                ++crossings;
            previous = sample;
        }
        // 1200 Hz for 0.1 s: 120 periods, two sign changes each.
        QVERIFY2(crossings >= 236 && crossings <= 242, qPrintable(QString::number(crossings)));
    }

    // Tones asked for are written by a job: the caller goes on while the device still takes
    // the samples (a pipe nobody reads yet holds them back: a second of tone is more than a
    // pipe keeps), and every byte arrives, the tones in the order asked for.
    void queuedTonesLeaveTheCallerFree()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("tone.fifo"));
        useFifoDevice(dir, fifo);
        Pipe pipe(fifo);
        QVERIFY(pipe.isOpen());
        AlsaToneOutput output;
        ToneQueue tones(output);
        QSignalSpy played(&tones, &ToneQueue::played);
        tones.play(1200, 1000);
        tones.play(600, 100, 2);

        // Back at once, the first tone held in the pipe.
        const QByteArray first = pipe.read(48000 * 2);
        QCOMPARE(first.size(), 48000 * 2);
        const int crossings = crossingsOf(first);
        QVERIFY2(crossings >= 2396 && crossings <= 2402, qPrintable(QString::number(crossings)));
        for (int i = 0; i < 2; ++i) {
            const QByteArray next = pipe.read(4800 * 2);
            QCOMPARE(next.size(), 4800 * 2);
            QVERIFY2(std::abs(crossingsOf(next) - 120) <= 2,
                     qPrintable(QString::number(crossingsOf(next))));
        }
        QTRY_COMPARE(played.size(), 2);
        QCOMPARE(played.at(0).at(0).toBool(), true);
        QCOMPARE(played.at(1).at(0).toBool(), true);
    }

    // Closing drops the tones not begun: the one under way ends, no other opens the device,
    // and the queue goes without waiting for them.
    void closeDropsTonesNotBegun()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("tone.fifo"));
        useFifoDevice(dir, fifo);
        Pipe pipe(fifo);
        QVERIFY(pipe.isOpen());
        AlsaToneOutput output;
        auto tones = std::make_unique<ToneQueue>(output);
        tones->play(1200, 1000);
        tones->play(1200, 1000, 3);
        // The first tone is under way once its first bytes come.
        QByteArray first = pipe.read(2);
        tones->close();
        first += pipe.read(48000 * 2 - 2);
        QCOMPARE(first.size(), 48000 * 2);
        // Another tone would fill the pipe and wait for a reader for ever.
        tones.reset();
        pipe.closeWriteEnd();
        QCOMPARE(pipe.read(1).size(), 0);
    }

    void noDeviceIsReported()
    {
        QTemporaryDir dir;
        useAlsaConfig(dir.filePath(QStringLiteral("asound.conf")),
                      "pcm.!default { type hw; card 99 }\n");
        AlsaToneOutput output;
        ToneQueue tones(output);
        QSignalSpy played(&tones, &ToneQueue::played);
        tones.play(1200, 100, 3);
        QTRY_COMPARE(played.size(), 1);
        QCOMPARE(played.at(0).at(0).toBool(), false);
    }
};

QTEST_GUILESS_MAIN(TestToneOutput)
#include "tst_tone_output.moc"
