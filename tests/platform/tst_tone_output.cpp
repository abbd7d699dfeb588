/*
 * Checks the tone that AlsaToneOutput plays by having ALSA write the samples to a file instead of
 * a sound card. The configuration must be in place before the tone is played; afterwards the test
 * reads the raw file and checks its length and pitch.
 */
#include "platform/tone_output.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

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
};

QTEST_APPLESS_MAIN(TestToneOutput)
#include "tst_tone_output.moc"
