// libFuzzer target: any bytes as data/Text/strings.txt; the table loads and answers lookups.
#include "FuzzInput.h"
#include "text/TextLoading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = ovfuzz::Bytes(data, size);
    TTextTable table;
    table.LoadFromBytes(bytes);
    QString text;
    for (const QString &line : TTextTable::SplitLines(TTextTable::DecodeText(bytes.left(256))))
        table.Find(line.section(u'=', 0, 0), &text);
    table.Find(QStringLiteral("ovOK"), &text);
    return 0;
}
