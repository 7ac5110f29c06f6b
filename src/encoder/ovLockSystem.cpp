// The encoder link: commands, the TCP exchange with its deadlines, and the decoding of answers.
#include "ovLockSystem.h"

#include "LockFrame.h"
#include "net/ovCodePages.h"
#include "text/TextLoading.h"

#include <QEventLoop>
#include <QHash>
#include <QTcpSocket>
#include <QTimer>

using ovutil::FromCp1251;
using ovutil::ToCp1251;

namespace
{
// Lines in KeyCardDataText end in "\n\r", in that order.
const QString kLineEnd = QStringLiteral("\n\r");

void addLine(TKeyCardData &data, const QString &label, const QString &value)
{
    data.KeyCardDataText += label + value + kLineEnd;
}

TKeyCardCopyNumber copyNumberOf(const QString &value)
{
    static const QHash<QString, TKeyCardCopyNumber> numbers = {
        {QStringLiteral("0"), cnOriginal},      {QStringLiteral("1"), cnFirst},
        {QStringLiteral("2"), cnSecond},        {QStringLiteral("I"), cnUndefined},
        {QStringLiteral("A"), cnSingleOpening},
    };
    // Any code missing from the table reads as cnUndefined, just as "I" does.
    return numbers.value(value, cnUndefined);
}

// The card kinds that field 2 of a read may hold instead of the main room.
QString cardKindText(const QString &code)
{
    static const QStringList kinds = {QStringLiteral("LM"), QStringLiteral("LR"), QStringLiteral("LC"),
                                      QStringLiteral("LD")};
    // Codes outside the list give an empty string, which readKeyField takes as an ordinary room.
    return kinds.contains(code) ? TextByKey(QStringLiteral("lockkind_") + code) : QString();
}

void readKeyField(TKeyCardData &data, int number, const QString &value)
{
    // Fields past 11 are ignored and left out of the text.
    if (number < 1 || number > 11)
        return;
    // The fields' names as the front desk reads them; 6 and 7 are the encoder's own words.
    const QString label = number == 6   ? QStringLiteral("0 = CI/ 1 = CO")
                          : number == 7 ? QStringLiteral("COPYNUMBER")
                                        : TextByKey(QStringLiteral("lockfield_%1").arg(number));
    addLine(data, label, value);
    switch (number) {
    case 1:
        data.EncoderNumber = value;
        break;
    case 2:
        // A card-kind code in field 2 marks the read as an error, carrying the code and its text,
        // instead of setting Room1.
        if (const QString kind = cardKindText(value); !kind.isEmpty()) {
            data.Error = true;
            data.ErrorCode = value;
            data.ErrorDescription = kind;
        } else {
            data.Room1 = value;
        }
        break;
    case 3:
        data.Room2 = value;
        break;
    case 4:
        data.Room3 = value;
        break;
    case 5:
        data.Room4 = value;
        break;
    case 6:
        // Only the exact text "CI" counts as valid for the main room.
        data.ValidForMainRoom = value == QLatin1String("CI");
        break;
    case 7:
        data.CopyNumber = copyNumberOf(value);
        break;
    case 8:
        data.GrantedAuth = value;
        break;
    case 9:
        data.StartingDate = value;
        break;
    case 10:
        data.ExpirationDate = value;
        break;
    case 11:
        data.OperatorName = value;
        break;
    }
}

void cardField(TKeyCardData &data, int number, const QString &value, bool withSerial)
{
    if (number == 1) {
        addLine(data, TextByKey(QStringLiteral("lockfield_1")), value);
        data.EncoderNumber = value;
    } else if (number == 2 && withSerial) {
        addLine(data, TextByKey(QStringLiteral("lockfield_serial")), value);
        data.CardID = value;
    }
}

void trackField(TKeyCardData &data, int track, int number, const QString &value)
{
    if (number == 1)
        data.EncoderNumber = value;
    else if (number == 2)
        (track == 1 ? data.Track1 : track == 2 ? data.Track2 : data.Track3) = value;
}

// Sets the state a command starts from before its answer is looked at.
void initialState(TLockSystem::TCommand command, TKeyCardData &data)
{
    using C = TLockSystem::TCommand;
    // A read starts from an empty record. Other commands keep the caller's card data and reset
    // only the error fields and the text.
    if (command == C::ReadKeyData) {
        data = TKeyCardData();
        return;
    }
    // Error starts true for the other commands and is cleared only once the reply code matches; a
    // single-opening key starts with it false.
    data.Error = command != C::MakeSingleOpeningKey;
    data.ErrorCode.clear();
    data.ErrorDescription.clear();
    data.KeyCardDataText.clear();
}

// A frame the link could not read whole or trust.
QString frameErrorText(ovlock::TFrameScan scan)
{
    switch (scan) {
    case ovlock::TFrameScan::Empty:
        return TextByKey(QStringLiteral("locknoanswer"));
    case ovlock::TFrameScan::BadCheck:
        return TextByKey(QStringLiteral("lockbadcheck"));
    default:
        return TextByKey(QStringLiteral("lockbadframe"));
    }
}
} // namespace

// The socket is a child of this object and is deleted along with it.
TLockSystem::TLockSystem(QObject *parent) : QObject(parent), c(new QTcpSocket(this)) {}

TLockSystem::~TLockSystem()
{
    Disconnect();
}

QString TLockSystem::ErrorText(const QString &code)
{
    static const QStringList codes = {QStringLiteral("ES"), QStringLiteral("NC"), QStringLiteral("NF"),
                                      QStringLiteral("OV"), QStringLiteral("EP"), QStringLiteral("EF"),
                                      QStringLiteral("TD"), QStringLiteral("ED"), QStringLiteral("EA"),
                                      QStringLiteral("OS"), QStringLiteral("EO"), QStringLiteral("EV"),
                                      QStringLiteral("ER")};
    // Each known code has its own text key; any other code shares one unknown-error text.
    return TextByKey(codes.contains(code) ? QStringLiteral("lockerr_") + code
                                          : QStringLiteral("lockerr_unknown"));
}

void TLockSystem::DecodeAnswer(TCommand command, const QByteArray &code, const QByteArray &answer,
                               TKeyCardData &Data)
{
    initialState(command, Data);
    // Empty, incomplete, junk or badly checked answers end here with the text from frameErrorText
    // and no error code.
    const ovlock::TFrameScan scan = ovlock::ScanFrame(answer);
    if (scan != ovlock::TFrameScan::Complete) {
        Data.Error = true;
        Data.ErrorDescription = frameErrorText(scan);
        return;
    }
    const QList<QByteArray> fields = ovlock::FrameFields(answer);
    // Only the first two bytes of field 0 are compared with the command code, so a reply of "CN3"
    // still matches "CN".
    const QString reply = FromCp1251(fields.value(0).left(2));
    if (reply != QLatin1String(code)) {
        Data.Error = true;
        Data.ErrorCode = reply;
        Data.ErrorDescription = ErrorText(reply);
        return;
    }
    // Read and single-opening answers keep the Error state they got from initialState, or from
    // field 2 of a read.
    if (command != TCommand::ReadKeyData && command != TCommand::MakeSingleOpeningKey)
        Data.Error = false;
    // "CN3": the count of cards the encoder makes follows the code; anything else there ends the walk.
    const QByteArray afterCode = fields.value(0).mid(2);
    // Example: with NeedCopyCount 2 the command went out as "CN3". An answer of "CN3" walks its
    // fields, while any other suffix returns with no field read.
    if (!afterCode.isEmpty() && afterCode != QByteArray::number(Data.NeedCopyCount + 1))
        return;
    for (int number = 1; number < fields.size(); ++number) {
        const QString value = FromCp1251(fields[number]);
        switch (command) {
        case TCommand::ReadKeyData:
            readKeyField(Data, number, value);
            break;
        case TCommand::EncodeKeyCard:
        case TCommand::CopyKeyCard:
            cardField(Data, number, value, true);
            break;
        case TCommand::MakeSingleOpeningKey:
            cardField(Data, number, value, false);
            break;
        case TCommand::ReadTrack:
            // code runs from "L1" to "L3", so its second byte gives track 1 to 3.
            trackField(Data, code.at(1) - '0', number, value);
            break;
        default:
            break;
        }
    }
}

// ---- commands -----------------------------------------------------------------------------------

QByteArray TLockSystem::EjectLetter() const
{
    // emR gives "R", emT gives "T", and any other mode gives "E".
    return FEjectMode == emR ? "R" : FEjectMode == emT ? "T" : "E";
}

QByteArray TLockSystem::CommandCode(const QByteArray &code, int copies) const
{
    // Copies append their count plus one: 0 copies keep "CN", while 2 copies send "CN3".
    return copies != 0 ? code + QByteArray::number(copies + 1) : code;
}

bool TLockSystem::RefuseValues(const QStringList &values, TErrorData &result) const
{
    const auto refuse = [&result](const QString &text) {
        result.Error = true;
        result.ErrorCode.clear();
        result.ErrorDescription = text;
        return true;
    };
    for (const QString &value : values) {
        // A character the card's code page lacks would be written as "?".
        for (qsizetype i = 0; i < value.size(); ++i) {
            const QString ch = value.mid(i, value.at(i).isHighSurrogate() ? 2 : 1);
            if (ovutil::FromCp1251(ToCp1251(ch)) != ch)
                return refuse(TextByKey(QStringLiteral("lockbadchar")).arg(ch, value));
            i += ch.size() - 1;
        }
        // A value whose encoding holds a separator, STX or ETX byte would split the frame, so it
        // is refused as well.
        if (ovlock::BreaksFrame(ToCp1251(value)))
            return refuse(TextByKey(QStringLiteral("lockbadvalue")).arg(value));
    }
    return false;
}

TKeyCardData TLockSystem::ReadKeyData()
{
    // A read sends no card data, and its answer fills a fresh record.
    return RunCardCommand(TCommand::ReadKeyData, "LT", {"LT", ToCp1251(FEncoder), EjectLetter()}, {});
}

void TLockSystem::EncodeKeyCard(TKeyCardData &Data)
{
    CardCommand(TCommand::EncodeKeyCard, "CN", Data);
}

void TLockSystem::CopyKeyCard(TKeyCardData &Data)
{
    CardCommand(TCommand::CopyKeyCard, "CC", Data);
}

void TLockSystem::MakeSingleOpeningKey(TKeyCardData &Data)
{
    CardCommand(TCommand::MakeSingleOpeningKey, "CA", Data);
}

// A single-opening key carries no access zones or dates, and ends in "0" instead of "1".
void TLockSystem::CardCommand(TCommand command, const QByteArray &code, TKeyCardData &Data)
{
    const bool singleOpening = command == TCommand::MakeSingleOpeningKey;
    // Index 0 is the encoder; indexes 1 to 12 follow in the order the frame carries them.
    const QStringList values = {
        FEncoder,         Data.Room1,      Data.Room2,        Data.Room3,          Data.Room4,
        Data.GrantedAuth, Data.DeniedAuth, Data.StartingDate, Data.ExpirationDate, Data.OperatorName,
        Data.Track1,      Data.Track2,     Data.Track3};
    if (RefuseValues(values, Data))
        return;
    // The frame opens with the command code, encoder and eject letter, then carries values 1 to 12
    // and the final flag, 16 fields in all.
    QList<QByteArray> fields = {CommandCode(code, Data.NeedCopyCount), ToCp1251(FEncoder), EjectLetter()};
    for (qsizetype i = 1; i < values.size(); ++i)
        fields << (singleOpening && i >= 5 && i <= 8 ? QByteArray() : ToCp1251(values[i]));
    fields << (singleOpening ? "0" : "1");
    // The decoded answer replaces the caller's record.
    Data = RunCardCommand(command, code, fields, Data);
}

TErrorData TLockSystem::CheckOut(const QString &RoomName)
{
    TKeyCardData data;
    // A refused room name returns the error without contacting the encoder.
    if (RefuseValues({RoomName}, data))
        return data;
    return RunCardCommand(TCommand::CheckOut, "CO", {"CO", "0", ToCp1251(RoomName)}, data);
}

TErrorData TLockSystem::CancelLostKey(const QString &RoomName)
{
    TKeyCardData data;
    if (RefuseValues({RoomName}, data))
        return data;
    return RunCardCommand(TCommand::CancelLostKey, "CP", {"CP", "0", ToCp1251(RoomName)}, data);
}

QString TLockSystem::ReadTrack(int nTrack)
{
    // Track numbers outside 1 to 3 return an empty string without any exchange.
    if (nTrack < 1 || nTrack > 3)
        return {};
    const QByteArray code = "L" + QByteArray::number(nTrack);
    const TKeyCardData data =
        RunCardCommand(TCommand::ReadTrack, code, {code, ToCp1251(FEncoder), EjectLetter()}, {});
    return nTrack == 1 ? data.Track1 : nTrack == 2 ? data.Track2 : data.Track3;
}

TErrorData TLockSystem::WriteTrack(int nTrack, const QString &sData)
{
    TKeyCardData data;
    // The encoder name and the track text are checked before the frame is built.
    if (RefuseValues({FEncoder, sData}, data))
        return data;
    const QByteArray code = "P" + QByteArray::number(nTrack);
    return RunCardCommand(TCommand::WriteTrack, code,
                          {code, ToCp1251(FEncoder), EjectLetter(), ToCp1251(sData)}, data);
}
