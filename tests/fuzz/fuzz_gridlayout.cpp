// libFuzzer target: any bytes as a grid layout stored on the server — compressed or plain — read
// into a grid with a few columns. A document that is no XML is refused with an exception.
#include "FuzzInput.h"
#include "grid/GridLayoutCodec.h"
#include "grid/ovDbGrid.h"
#include "grid/TovColumn.h"

#include <exception>
#include <QApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The toolkit sees only the program name: the fuzzer's own switches are none of its business.
    static int qtArgc = 1;
    static char *qtArgv[] = {*argc > 0 ? (*argv)[0] : nullptr, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(qtArgc, qtArgv); // lives until the process ends
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray stored = ovfuzz::Bytes(data, size);
    const auto document = ovgrid::IsPlainLayout(stored) ? std::optional<QByteArray>(stored)
                                                        : ovgrid::InflateLayout(stored, 64 * 1024);
    if (!document)
        return 0;
    TovDBGrid grid;
    grid.InitSetting();
    for (const char *name : {"NAME", "CODE", "PRICE"}) {
        TovColumn *c = grid.CreateColumn();
        c->SetFieldName(QLatin1String(name));
        c->SetCaption(QLatin1String(name));
    }
    try {
        grid.ImportUserSettingsFromXML(QString::fromUtf8(*document));
    } catch (const std::exception &) { // as when a list opens: the columns stay as built
    }
    grid.ExportUserSettingsToXML();
    return 0;
}
