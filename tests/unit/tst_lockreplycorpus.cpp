// Runs the seed corpus of the encoder-answer fuzz target through its entry point, so every build
// exercises the decoder on odd input even without a fuzzing compiler.
#include <QDir>
#include <QtTest>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

class TstLockReplyCorpus : public QObject
{
    Q_OBJECT

private slots:
    void seeds()
    {
        const QFileInfoList files = QDir(QStringLiteral(ORVANTA_LOCK_CORPUS)).entryInfoList(QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QFileInfo &info : files) {
            QFile file(info.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QCOMPARE(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                            size_t(bytes.size())),
                     0);
            // Every prefix too: answers arrive in pieces.
            for (qsizetype n = 0; n < bytes.size(); ++n)
                LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(n));
        }
    }
};

QTEST_MAIN(TstLockReplyCorpus)
#include "tst_lockreplycorpus.moc"
