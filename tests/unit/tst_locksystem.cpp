// The encoder link over loopback against the in-process simulator: frames byte for byte, answers,
// error codes, time-outs, cancel, split and damaged answers.
#include "encoder/LockFrame.h"
#include "encoder/LockSystemWaitForm.h"
#include "encoder/ovLockSystem.h"
#include "LockSimulator.h"
#include "text/TextLoading.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using Command = std::function<void(TLockSystem &)>;
// Registering the std::function type lets QTest::addColumn<Command> and QFETCH carry a whole
// command as one data column, so each sentFrames row runs its own call on the link.
Q_DECLARE_METATYPE(Command)

class TstLockSystem : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TLockSimulator> FSim;
    std::unique_ptr<TLockSystem> FLock;

    // Every test builds its card from this one, for room 201 with six-digit date strings and
    // copies defaulting to 0. The sentFrames rows are fixed bytes produced from these values, so
    // editing a field here can break those rows without any code change.
    static TKeyCardData guestCard(int copies = 0)
    {
        TKeyCardData data;
        data.NeedCopyCount = copies;
        data.Room1 = QStringLiteral("201");
        data.GrantedAuth = QStringLiteral("1");
        data.StartingDate = QStringLiteral("010126");
        data.ExpirationDate = QStringLiteral("050126");
        data.OperatorName = QStringLiteral("Ivanova");
        return data;
    }

private slots:
    void initTestCase()
    {
        // linkFaults_data and refusedValues_data take their expected messages from TextByKey, so a
        // text lookup that failed would make those comparisons say nothing; the check below
        // catches that first.
        SetDataFolder(QFINDTESTDATA("../../data"));
        QVERIFY(!TextByKey(QStringLiteral("lockbadframe"))
                     .startsWith(QLatin1String("lock"))); // the table is there
    }
    void init()
    {
        TLockSimOptions options;
        options.delayMs = 0;
        // Each test function gets a fresh simulator and link from init(), so simulator options and
        // the Received log never carry over between tests.
        FSim = std::make_unique<TLockSimulator>(options);
        // Port 0 lets the system choose a free port, which SetPort then passes to the link.
        QVERIFY(FSim->Listen(QStringLiteral("127.0.0.1"), 0));
        FLock = std::make_unique<TLockSystem>();
        FLock->SetPort(FSim->Port());
        // These limits cap every wait; linkFaults lowers AnswerTimeoutMs further, and
        // cancelInWaitWindow raises it so only the cancel can end the wait.
        FLock->ConnectTimeoutMs = 2000;
        FLock->StatusTimeoutMs = 2000;
        FLock->AnswerTimeoutMs = 3000;
    }
    void cleanup()
    {
        // The link is dropped before the simulator it is connected to.
        FLock.reset();
        FSim.reset();
    }

    // Each row pairs a call on the link with the exact frame it must send, as upper-case hex; the
    // same text is compared with the bytes the simulator got and with LastCommandHEX.
    void sentFrames_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("read") << Command([](TLockSystem &l) { l.ReadKeyData(); })
                              << QByteArray("02B34C54B331B345B3036F");
        QTest::newRow("encode, two copies") << Command([](TLockSystem &l) {
            TKeyCardData d = guestCard(2);
            l.EncodeKeyCard(d);
        })
                                            << QByteArray("02B3434E33B331B345B3323031B3B3B3B331B3B33031303132"
                                                          "36B3303530313236B34976616E6F7661B3B3B3B331B30385");
        QTest::newRow("copy, eject R") << Command([](TLockSystem &l) {
            // The eject mode is set before the call and changes the frame, as the "copy, eject R"
            // and "single opening, eject T" rows differ from the plain encode row.
            l.SetEjectMode(emR);
            TKeyCardData d = guestCard();
            l.CopyKeyCard(d);
        })
                                       << QByteArray("02B34343B331B352B3323031B3B3B3B331B3B3303130313236B3303"
                                                     "530313236B34976616E6F7661B3B3B3B331B303AC");
        QTest::newRow("single opening, eject T") << Command([](TLockSystem &l) {
            l.SetEjectMode(emT);
            TKeyCardData d = guestCard();
            l.MakeSingleOpeningKey(d);
        }) << QByteArray("02B34341B331B354B3323031B3B3B3B3B3B3B3B34976616E6F7661B3B3B3B330B3039C");
        QTest::newRow("check-out") << Command([](TLockSystem &l) { l.CheckOut(QStringLiteral("201")); })
                                   << QByteArray("02B3434FB330B3323031B3030C");
        QTest::newRow("lost key") << Command([](TLockSystem &l) { l.CancelLostKey(QStringLiteral("201")); })
                                  << QByteArray("02B34350B330B3323031B30313");
        QTest::newRow("read track 2")
            << Command([](TLockSystem &l) { l.ReadTrack(2); }) << QByteArray("02B34C32B331B345B30309");
        QTest::newRow("write track 3")
            << Command([](TLockSystem &l) { l.WriteTrack(3, QStringLiteral("ABC")); })
            << QByteArray("02B35033B331B345B3414243B303E7");
    }
    void sentFrames()
    {
        QFETCH(Command, command);
        QFETCH(QByteArray, hex);
        command(*FLock);
        // Exactly one frame per command: any retry or extra status request would show up as a
        // second entry.
        QCOMPARE(FSim->Received.size(), 1);
        QCOMPARE(FSim->Received.first(), QByteArray::fromHex(hex));
        QCOMPARE(FLock->LastCommandHEX, hex);
        QVERIFY(FLock->LastStatusIsOK);
    }

    void encodeCopyRead()
    {
        // Room2 gets Cyrillic text here, so the encode path must accept characters outside ASCII
        // that refusedValues does not reject.
        TKeyCardData card = guestCard();
        card.Room2 = QStringLiteral("Бассейн");
        FLock->EncodeKeyCard(card);
        QVERIFY2(!card.Error, qPrintable(card.ErrorDescription));
        QVERIFY(!card.CardID.isEmpty());
        QVERIFY(
            card.KeyCardDataText.contains(QStringLiteral("Серийный номер ключа = ") + card.CardID + "\n\r"));
        TKeyCardData copy = guestCard();
        FLock->CopyKeyCard(copy);
        QVERIFY2(!copy.Error, qPrintable(copy.ErrorDescription));
        // Each copy gets its own card ID, and the later read reports the first copy.
        QVERIFY(copy.CardID != card.CardID);
        const TKeyCardData read = FLock->ReadKeyData();
        QVERIFY(!read.Error);
        QCOMPARE(read.EncoderNumber, QStringLiteral("1"));
        QCOMPARE(read.Room1, QStringLiteral("201"));
        QCOMPARE(read.CopyNumber, cnFirst);
        QVERIFY(read.ValidForMainRoom);
        QCOMPARE(read.OperatorName, QStringLiteral("Ivanova"));
        QVERIFY(read.KeyCardDataText.startsWith(
            QStringLiteral("Номер считывателя = 1\n\rГлавная комната = 201\n\r")));
        // One link for all three commands.
        QVERIFY(FLock->Connected());
        // The simulator has a guest only in room 201, from the encode above, so copying for 305 is
        // answered with EA.
        TKeyCardData stranger = guestCard();
        stranger.Room1 = QStringLiteral("305");
        FLock->CopyKeyCard(stranger);
        QCOMPARE(stranger.ErrorCode, QStringLiteral("EA"));
    }

    void tracks()
    {
        QVERIFY(!FLock->WriteTrack(2, QStringLiteral("Гость")).Error);
        QCOMPARE(FLock->ReadTrack(2), QStringLiteral("Гость"));
        // A track never written reads back as an empty string, not as an error.
        QCOMPARE(FLock->ReadTrack(1), QString());
    }

    // A main room of "LM" makes the read end in an error with that code, yet Room2 and
    // OperatorName are still filled in, so an error does not throw away the decoded fields.
    void cardKindInMainRoom()
    {
        TKeyCardData card = guestCard();
        card.Room1 = QStringLiteral("LM");
        card.Room2 = QStringLiteral("202");
        FLock->EncodeKeyCard(card);
        const TKeyCardData read = FLock->ReadKeyData();
        QVERIFY(read.Error);
        QCOMPARE(read.ErrorCode, QStringLiteral("LM"));
        QCOMPARE(read.ErrorDescription, QStringLiteral("Специальный ключ"));
        QCOMPARE(read.Room2, QStringLiteral("202"));
        QCOMPARE(read.OperatorName, QStringLiteral("Ivanova"));
    }

    // QQ has no text of its own in this table and expects the generic "Неизвестная ошибка".
    void errorCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        const QList<std::pair<const char *, const char *>> table = {
            {"ES", "Ошибка синтаксиса"},
            {"NC", "Нет связи. Энкодер не ответил"},
            {"NF", "База данных повреждена"},
            {"OV", "Перегрузка. Энкодер занят"},
            {"EP", "Карта не найдена или некорректно вставлена"},
            {"EF", "Ошибочный формат карты"},
            {"TD", "Неизвестная комната"},
            {"ED", "Ошибка таймаута. Энкодер не дождался карту"},
            {"EA", "Невозможно скопировать карту. Так как комната не заселена"},
            {"OS", "Комната не обслуживается"},
            {"EO", "Запрошенная карта создана другой станцией"},
            {"EV", "Ошибка валидации карты"},
            {"ER", "Страшная ошибка"},
            {"QQ", "Неизвестная ошибка"},
        };
        for (const auto &[code, text] : table)
            QTest::newRow(code) << QString::fromLatin1(code) << QString::fromUtf8(text);
    }
    // The simulator answers every command with the chosen code, so the same description must
    // appear for a read, for an encode, and as the code of the TErrorData that CheckOut returns.
    void errorCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        FSim->Options().errorCode = code;
        const TKeyCardData read = FLock->ReadKeyData();
        QVERIFY(read.Error);
        QCOMPARE(read.ErrorCode, code);
        QCOMPARE(read.ErrorDescription, text);
        TKeyCardData card = guestCard();
        FLock->EncodeKeyCard(card);
        QCOMPARE(card.ErrorDescription, text);
        const TErrorData checkOut = FLock->CheckOut(QStringLiteral("201"));
        QVERIFY(checkOut.Error);
        QCOMPARE(checkOut.ErrorCode, code);
    }

    // With timeoutED the encoder itself answers ED, and that comes back as a card error code
    // rather than as a link time-out.
    void encoderGaveUp()
    {
        FSim->Options().timeoutED = true;
        const TKeyCardData read = FLock->ReadKeyData();
        QCOMPARE(read.ErrorCode, QStringLiteral("ED"));
    }

    // Faults of the link end in a clear error within the time-outs; nothing waits for ever.
    void linkFaults_data()
    {
        // The first three faults all end in locknoanswer: a silent encoder, a dropped link and a
        // port with no listener look the same to the desk.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        QTest::newRow("silent encoder") << "noAnswer" << TextByKey(QStringLiteral("locknoanswer"));
        QTest::newRow("dropped link") << "drop" << TextByKey(QStringLiteral("locknoanswer"));
        QTest::newRow("nothing listens") << "closed" << TextByKey(QStringLiteral("locknoanswer"));
        QTest::newRow("refused command") << "nak" << TextByKey(QStringLiteral("lockrefused"));
        QTest::newRow("bad check byte") << "badCheck" << TextByKey(QStringLiteral("lockbadcheck"));
        QTest::newRow("junk") << "garbage" << TextByKey(QStringLiteral("lockbadframe"));
    }
    void linkFaults()
    {
        QFETCH(QString, fault);
        QFETCH(QString, text);
        TLockSimOptions &o = FSim->Options();
        // Each flag is set from the row name, so exactly one fault is active per row and the
        // others are reset.
        o.noAnswer = fault == "noAnswer";
        o.dropConnection = fault == "drop";
        o.nak = fault == "nak";
        o.badCheck = fault == "badCheck";
        o.garbage = fault == "garbage";
        if (fault == "closed") {
            // Listening on a free port and closing it at once leaves a port number with nothing
            // behind it, so the connect is refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            FLock->SetPort(probe.serverPort());
            probe.close();
        }
        FLock->AnswerTimeoutMs = 500;
        QElapsedTimer clock;
        clock.start();
        const TKeyCardData read = FLock->ReadKeyData();
        QVERIFY(read.Error);
        QCOMPARE(read.ErrorDescription, text);
        // 4000 ms covers the 2000 ms connect limit plus the 500 ms answer limit set above, with
        // room to spare; a fault that waited for ever would fail here.
        QVERIFY(clock.elapsed() < 4000);
        // After any fault the link must be ready for the next command.
        QVERIFY(!FLock->Busy());
    }

    void splitAnswer()
    {
        // With split on, the simulator sends the answer in pieces, so the link has to collect
        // bytes until a whole frame is there before it decodes.
        FSim->Options().split = true;
        TKeyCardData card = guestCard();
        FLock->EncodeKeyCard(card);
        QVERIFY2(!card.Error, qPrintable(card.ErrorDescription));
        QVERIFY(!card.CardID.isEmpty());
        const TKeyCardData read = FLock->ReadKeyData();
        QVERIFY2(!read.Error, qPrintable(read.ErrorDescription));
        QCOMPARE(read.OperatorName, QStringLiteral("Ivanova"));
    }

    // "Отмена" and Esc alike tell the encoder to stop (EX) and the desk that it was cancelled.
    void cancelInWaitWindow_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("button") << false;
        QTest::newRow("Esc") << true;
    }

    void cancelInWaitWindow()
    {
        QFETCH(bool, escape);
        FSim->Received.clear();
        // The encoder is held for 10 s and the link would wait 20 s, so finishing in under 5 s can
        // only come from the cancel.
        FSim->Options().delayMs = 10000;
        FLock->AnswerTimeoutMs = 20000;
        FLock->SetShowWaitForm(true);
        // The timer is started before Exec and fires 300 ms later inside the modal loop, where the
        // wait form is the active modal widget.
        FLock->WaitWindow = [escape](TLockSystem &lock) {
            QTimer::singleShot(300, [escape] {
                auto *form = qobject_cast<TLockSystemWaitForm *>(QApplication::activeModalWidget());
                QVERIFY(form);
                if (escape)
                    QTest::keyClick(form, Qt::Key_Escape);
                else
                    form->findChild<QPushButton *>(QStringLiteral("bCancel"))->click();
            });
            TLockSystemWaitForm::Exec(lock);
        };
        QElapsedTimer clock;
        clock.start();
        const TKeyCardData read = FLock->ReadKeyData();
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(read.Error);
        QCOMPARE(read.ErrorDescription, TextByKey(QStringLiteral("lockcancelled")));
        // Two frames are expected: the read, then EX with field "1". QTRY is used because EX may
        // reach the simulator after ReadKeyData has returned.
        QTRY_COMPARE(FSim->Received.size(), 2);
        QCOMPARE(ovlock::FrameFields(FSim->Received.last()), (QList<QByteArray>{"EX", "1"}));
        // The link still serves the next command, and the cancelled answer never shows up in it.
        FSim->Options().delayMs = 0;
        FLock->SetShowWaitForm(false);
        const TKeyCardData next = FLock->ReadKeyData();
        QVERIFY2(!next.Error, qPrintable(next.ErrorDescription));
    }

    void waitWindowClosesOnAnswer()
    {
        // A 700 ms delay keeps the answer from arriving before the wait form is shown; once the
        // answer comes, no modal widget may remain.
        FSim->Options().delayMs = 700;
        FLock->SetShowWaitForm(true);
        FLock->WaitWindow = &TLockSystemWaitForm::Exec;
        const TKeyCardData read = FLock->ReadKeyData();
        QVERIFY2(!read.Error, qPrintable(read.ErrorDescription));
        QVERIFY(!QApplication::activeModalWidget());
    }

    void refusedValues_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("message");
        const QString frame = TextByKey(QStringLiteral("lockbadvalue"));
        const QString codePage = TextByKey(QStringLiteral("lockbadchar"));
        // Values holding a frame control or separator character get lockbadvalue with the whole
        // value; characters outside the code page get lockbadchar with the character and then the
        // value.
        QTest::newRow("separator і") << QStringLiteral("Сіті 1") << frame.arg(QStringLiteral("Сіті 1"));
        QTest::newRow("STX") << QStringLiteral("2\x02") << frame.arg(QStringLiteral("2\x02"));
        QTest::newRow("ETX") << QStringLiteral("\x03") << frame.arg(QStringLiteral("\x03"));
        // Once written as "?": the card would not open the room.
        QTest::newRow("outside the code page")
            << QStringLiteral("Zimmer Ä1") << codePage.arg(QStringLiteral("Ä"), QStringLiteral("Zimmer Ä1"));
        // The emoji is two UTF-16 units, yet the message names it whole: "12😀" gives arg("😀",
        // "12😀").
        QTest::newRow("outside the BMP")
            << QStringLiteral("12😀") << codePage.arg(QStringLiteral("😀"), QStringLiteral("12😀"));
        QTest::newRow("CJK") << QStringLiteral("房间")
                             << codePage.arg(QStringLiteral("房"), QStringLiteral("房间"));
    }
    void refusedValues()
    {
        QFETCH(QString, room);
        QFETCH(QString, message);
        TKeyCardData card = guestCard();
        card.Room3 = room;
        FLock->EncodeKeyCard(card);
        QVERIFY(card.Error);
        QCOMPARE(card.ErrorDescription, message);
        // The same value is refused by CheckOut and WriteTrack too, and the empty Received log
        // shows every check runs before anything is sent.
        QVERIFY(FLock->CheckOut(room).Error);
        QVERIFY(FLock->WriteTrack(1, room).Error);
        QVERIFY(FSim->Received.isEmpty());
    }

    void isAlive()
    {
        // A new link is not alive until a command opens it, and Disconnect makes it not alive
        // again.
        QVERIFY(!FLock->isAlive()); // never connects by itself
        FLock->ReadKeyData();
        QVERIFY(FLock->isAlive());
        FLock->Disconnect();
        QVERIFY(!FLock->isAlive());
    }

    void scanFrame_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("scan");
        // lt is the frame of the "read" row in sentFrames_data.
        const QByteArray lt = QByteArray::fromHex("02B34C54B331B345B3036F");
        QTest::newRow("whole") << lt << int(ovlock::TFrameScan::Complete);
        // Zero bytes before the start are skipped and do not spoil the frame.
        QTest::newRow("zeros first") << QByteArray(2, '\0') + lt << int(ovlock::TFrameScan::Complete);
        QTest::newRow("no check byte yet") << lt.chopped(1) << int(ovlock::TFrameScan::Partial);
        QTest::newRow("first piece") << lt.left(4) << int(ovlock::TFrameScan::Partial);
        // Only the last byte changes, from 6F to 6E, so the frame is whole but its check byte
        // fails.
        QTest::newRow("check byte off") << lt.chopped(1) + char(0x6E) << int(ovlock::TFrameScan::BadCheck);
        QTest::newRow("no STX") << QByteArray("LT") << int(ovlock::TFrameScan::Junk);
        QTest::newRow("STX, no separator") << QByteArray("\x02LT") << int(ovlock::TFrameScan::Junk);
        QTest::newRow("no closing separator")
            << QByteArray::fromHex("02B34C540300") << int(ovlock::TFrameScan::Junk);
        // A frame that starts but runs past MaxFrameSize with no end is Junk, so the scan stops
        // instead of waiting for more bytes.
        QTest::newRow("endless") << QByteArray("\x02\xB3") + QByteArray(ovlock::MaxFrameSize, 'A')
                                 << int(ovlock::TFrameScan::Junk);
        QTest::newRow("nothing") << QByteArray(4, '\0') << int(ovlock::TFrameScan::Empty);
    }
    void scanFrame()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, scan);
        // The data column stores the scan result as an int, so both sides are compared as int.
        QCOMPARE(int(ovlock::ScanFrame(bytes)), scan);
    }

    // Answers fed straight to the decoder.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("cardId");
        const QByteArray ok = ovlock::BuildFrame({"CN3", "1", "ABC"});
        // decode() sets NeedCopyCount to 2; with that, the CN3 answer gives card ID ABC, while CN5
        // leaves CardID empty and raises no error.
        QTest::newRow("copies after code") << ok << false << QString() << QStringLiteral("ABC");
        QTest::newRow("leading zeros")
            << QByteArray(3, '\0') + ok << false << QString() << QStringLiteral("ABC");
        QTest::newRow("other count") << ovlock::BuildFrame({"CN5", "1", "ABC"}) << false << QString()
                                     << QString();
        // This frame is written by hand, with its check byte computed inline as the XOR shown, so
        // the row does not rely on BuildFrame.
        QTest::newRow("error NC") << QByteArray::fromHex("02B34E43B303") +
                                         char(0x01 ^ 0x02 ^ 0xB3 ^ 'N' ^ 'C' ^ 0xB3)
                                  << true << QStringLiteral("NC") << QString();
        QTest::newRow("empty") << QByteArray() << true << QString() << QString();
        // Cutting the last byte off a good answer makes it an error, not a partial success.
        QTest::newRow("cut short") << ok.left(ok.size() - 1) << true << QString() << QString();
    }
    void decode()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, error);
        QFETCH(QString, code);
        QFETCH(QString, cardId);
        TKeyCardData data;
        data.NeedCopyCount = 2;
        // DecodeAnswer is static and is called without any link, with the command kind and the
        // expected answer code "CN".
        TLockSystem::DecodeAnswer(TLockSystem::TCommand::EncodeKeyCard, "CN", answer, data);
        QCOMPARE(data.Error, error);
        QCOMPARE(data.ErrorCode, code);
        QCOMPARE(data.CardID, cardId);
        // Only the empty answer is checked for its text, "Нет ответа"; the other rows check just
        // the error flag, code and card ID.
        if (answer.isEmpty())
            QCOMPARE(data.ErrorDescription, QStringLiteral("Нет ответа"));
    }
};

QTEST_MAIN(TstLockSystem)
#include "tst_locksystem.moc"
