/*
 * Builds the per-session data module. One shared scratch query runs each statement, and its
 * results either go into in-memory tables (rights, allowed hotels, points of sale) or become
 * string lists and image lists that forms read directly. The constructor fills rooms, room types
 * and glyph images at once. Rights and allowed hotels load later, on request, and bind the user
 * from the UserID field, so that field must be set before they are called. Every method that uses
 * the scratch query closes it first and again when done, so nothing may assume it stays open
 * across these calls.
 */
#include "HotelResources.h"

#include "text/TextLoading.h"

#include "ovDataError.h"

#include "baseMainSettings.h"
#include "ovMemTable.h"
#include "ovQuery.h"

#include <stdexcept>

#include <algorithm>
#include <cmath>
#include <QPainter>

namespace
{
const QColor kTransparentKey(192, 192, 192); // a fixed face colour doubles as the mask colour

// Returns the caption looked up by key followed straight by the field's text, with no separator
// added; it forms the count lines of the room and room-type hints.
QString line(const char *captionKey, const TovQuery &q, const char *field)
{
    return TextByKey(QLatin1String(captionKey)) + q.FieldByName(QLatin1String(field)).AsString();
}
} // namespace

// Null images go in unscaled; any other image not already the list's size is stretched to it
// ignoring aspect, so a 48x48 glyph in a 24x24 list becomes 24x24. The returned position is the
// new last index, for example 0 for the first image.
int TovImageList::Add(const QImage &image)
{
    images << (image.isNull() || image.size() == size
                   ? image
                   : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return int(images.size()) - 1;
}

TdHR::TdHR(const TovMainSettings &settings, const GlyphLoader &loadGlyph, QObject *parent) : QObject(parent)
{
    // The query is created first because each loader below runs its statement through it, and
    // nothing here catches what the loaders throw.
    m_qTmp = CreateQuery(settings, this);
    m_qTmp->setObjectName(QStringLiteral("qTmp"));
    loadRooms();
    loadRoomTypes();
    loadImages(loadGlyph);
}

TdHR::~TdHR() = default;

// ---- rights and hotels ------------------------------------------------------------------------

std::unique_ptr<TovMemTable> TdHR::copyOf(const QString &sql)
{
    // Closing first lets the shared query be reused whatever state an earlier caller left it in.
    // The rows are copied into a new table parented to this object and the query is closed again,
    // so the returned table no longer depends on later statements. The statement must name the
    // parameter USERID.
    m_qTmp->Close();
    m_qTmp->SetSQLText(sql);
    m_qTmp->ParamByName(QStringLiteral("USERID")).SetAsInteger(UserID);
    m_qTmp->Open();
    auto t = std::make_unique<TovMemTable>(this);
    t->LoadFromDataSet(*m_qTmp);
    m_qTmp->Close();
    return t;
}

void TdHR::LoadUserRights()
{
    // One row per allowed module, task and function for the current user; the "> 0" conditions
    // drop rows where an outer join found nothing. TaskAllowed and FunctionAllowed filter this
    // table.
    m_functions = copyOf(QStringLiteral("SELECT distinct t.Idmodule,t.code as idtask, f.code as Idfunction "
                                        "FROM hotel_users u left outer join "
                                        "hotel_userbygroups g on g.iduser = u.id left outer join "
                                        "hotel_UserAllowTasks a on a.idusergroup = g.idgroup "
                                        "left outer join HOTEL_USERGROUPS gr on gr.id = g.idgroup  left "
                                        "outer join hotel_UserTaskFunctions f on f.id = "
                                        "a.idfunction left outer join hotel_UserTasks t on t.id = f.idTask "
                                        "WHERE u.id =:USERID and a.id > 0 and t.id "
                                        "> 0 and f.id >0 and gr.id > 0"));
    // The reports the user's groups allow, per task, sorted by module, task and report name;
    // AllowedReports filters this table by task.
    m_reports = copyOf(QStringLiteral(
        "select distinct  t.Idmodule,t.code as idtask,a.IdReport,l.name,l.filename,l.hotkey,l.reportexpr "
        "FROM "
        "hotel_users u left outer join hotel_userbygroups g on g.iduser = u.id left outer join "
        "hotel_UserAllowReports "
        "a on a.idusergroup = g.idgroup left outer join hotel_UserTasks t on t.id = a.idtask left outer join "
        "listreports l on l.id = a.idreport WHERE u.id=:USERID AND a.id > 0 and t.id > 0 ORDER by "
        "t.Idmodule,t.code,l.name"));
}

void TdHR::LoadAllowedHotels()
{
    UserAllowHotels.clear();
    m_qTmp->Close();
    m_qTmp->SetSQL({QStringLiteral("SELECT g.IDHOTEL, h.*  FROM HOTEL_GETALLOWHOTELS(:IDUSER) g "),
                    QStringLiteral("left outer join hotel_hotels h on h.id = g.idhotel")});
    m_qTmp->ParamByName(QStringLiteral("IDUSER")).SetAsInteger(UserID);
    m_qTmp->Open();
    QStringList ids;
    for (m_qTmp->First(); !m_qTmp->Eof(); m_qTmp->Next())
        ids << m_qTmp->FieldByName(QStringLiteral("IDHOTEL")).AsString();
    // Comma-separated ids of the allowed hotels, for example "3,7", or "-1" when the user has
    // none, so the value is never empty.
    UserAllowHotels = ids.isEmpty() ? QStringLiteral("-1") : ids.join(QLatin1Char(','));
    // The hotel rows are copied from the same open result before the query is reused for points of
    // sale.
    m_hotels = std::make_unique<TovMemTable>(this);
    m_hotels->LoadFromDataSet(*m_qTmp);
    m_qTmp->Close();
    // Points of sale of every allowed hotel; the outer join gives a row of empty sale-point
    // columns for a hotel that has none.
    m_qTmp->SetSQL({QStringLiteral("SELECT s.*  FROM HOTEL_GETALLOWHOTELS(:IDUSER) g "),
                    QStringLiteral("left outer join HOTEL_SALESPOINTS s on s.idHotel = g.idhotel")});
    m_qTmp->ParamByName(QStringLiteral("IDUSER")).SetAsInteger(UserID);
    m_qTmp->Open();
    m_pointsOfSale = std::make_unique<TovMemTable>(this);
    m_pointsOfSale->LoadFromDataSet(*m_qTmp);
    m_qTmp->Close();
}

qint64 TdHR::TaskAllowed(qint64 IdTask, qint64 IdModule)
{
    // Before LoadUserRights has run there is no table, so every task counts as not allowed.
    if (!m_functions)
        return 0;
    // The filter stays applied after return, so UserRightsFunctions then shows only the rows of
    // the last check. The result is the task code of the first matching row, or 0 when no row
    // matches.
    m_functions->SetFiltered(true);
    m_functions->SetFilter(QStringLiteral("IDMODULE = %1 and  IDTASK = %2").arg(IdModule).arg(IdTask));
    return m_functions->IsEmpty() ? 0 : m_functions->FieldByName(QStringLiteral("IDTASK")).AsInteger();
}

qint64 TdHR::FunctionAllowed(qint64 IdTask, qint64 IdFunction, qint64 IdModule)
{
    if (!m_functions)
        return 0;
    m_functions->SetFiltered(true);
    // Same as TaskAllowed with the function code added to the condition; it returns that code or 0
    // and also leaves the filter on.
    m_functions->SetFilter(QStringLiteral("IDMODULE = %1 and  IDTASK = %2 AND IDFUNCTION = %3")
                               .arg(IdModule)
                               .arg(IdTask)
                               .arg(IdFunction));
    return m_functions->IsEmpty() ? 0 : m_functions->FieldByName(QStringLiteral("IDFUNCTION")).AsInteger();
}

TovMemTable &TdHR::AllowedReports(qint64 IdTask)
{
    if (!m_reports)
        m_reports = std::make_unique<TovMemTable>(this);
    if (!m_reports->Active()) // rights not loaded yet: an open table without rows, same columns
        m_reports->CreateTable(reportColumns());
    // Filtering is switched off before the new filter text is set and on again after it, so the
    // new condition is applied afresh. First then puts the cursor on the task's first report; a
    // task with no reports leaves the table empty.
    m_reports->SetFiltered(false);
    m_reports->SetFilter(QStringLiteral("IDTASK = %1").arg(IdTask));
    m_reports->SetFiltered(true);
    m_reports->First();
    return *m_reports;
}

// Matches the columns of the reports statement in LoadUserRights: three integers of size 8 and
// four texts of size 255. A table created from them therefore reads with the same field names
// before rights are loaded.
QList<ovnet::WireColumn> TdHR::reportColumns()
{
    using ovnet::FieldType;
    QList<ovnet::WireColumn> cols;
    for (const char *name : {"IDMODULE", "IDTASK", "IDREPORT"})
        cols << ovnet::WireColumn{QLatin1String(name), FieldType::Integer, 8, 0, {}, {}};
    for (const char *name : {"NAME", "FILENAME", "HOTKEY", "REPORTEXPR"})
        cols << ovnet::WireColumn{QLatin1String(name), FieldType::Text, 255, 0, {}, {}};
    return cols;
}

// ---- rooms and room types ---------------------------------------------------------------------

void TdHR::loadRooms()
{
    // Both lists are rebuilt in step: entry i of RoomStringList is a room id, and entry i of
    // RoomInfoStringList is that room's hint.
    RoomStringList.clear();
    RoomInfoStringList.clear();
    TovQuery &q = *m_qTmp;
    q.Close();
    q.SetSQLText(QStringLiteral(
        "select h.NAME as HOTNAME, r.ID as ROOMID, f.NAME, t.NAME as TNAME, f.name as FLOORNAME, b.name as "
        "BUILDNAME, "
        "t.BEDS, t.CHILDBEDCOUNT, t.EXTCOUNT, t.MINCOUNT, t.MAXCOUNT FROM HOTEL_HOTELS h, HOTEL_ROOMS r, "
        "HOTEL_ROOMTYPES t, HOTEL_FLOORS f,  hotel_buildings b WHERE r.IDROOMTYPE = t.ID AND r.idfloor = "
        "f.ID AND "
        "r.idbuilding = b.id AND r.IDHOTEL = h.ID"));
    q.Open();
    // Each hint has eleven CRLF-separated lines: type, blank, hotel, building, floor, blank, then
    // beds, child beds, extra, minimum and maximum counts, each as caption plus value.
    for (q.First(); !q.Eof(); q.Next()) {
        RoomStringList << q.FieldByName(QStringLiteral("ROOMID")).AsString();
        RoomInfoStringList << QStringList({q.FieldByName(QStringLiteral("TNAME")).AsString(), QString(),
                                           q.FieldByName(QStringLiteral("HOTNAME")).AsString(),
                                           q.FieldByName(QStringLiteral("BUILDNAME")).AsString(),
                                           q.FieldByName(QStringLiteral("FLOORNAME")).AsString(), QString(),
                                           line("roombeds", q, "BEDS"),
                                           line("roomchildbeds", q, "CHILDBEDCOUNT"),
                                           line("roomextra", q, "EXTCOUNT"), line("roommin", q, "MINCOUNT"),
                                           line("roommax", q, "MAXCOUNT")})
                                  .join(QStringLiteral("\r\n"));
    }
    q.Close();
}

QImage TdHR::TextImage(const QString &text, const QFont &font, const QColor &color, const QSize &size)
{
    // The image is filled with the key colour rather than made truly transparent; it keeps the
    // ARGB format and no alpha is cleared here.
    QImage img(size, QImage::Format_ARGB32);
    img.fill(kTransparentKey);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(color);
    const QFontMetrics fm(font);
    // The text box is the advance width by the font height. For example, a 34x16 image and text 21
    // wide by 13 high give x = 6.5, rounded to 6, and y = 1.5, rounded to 2.
    const QSize ts(fm.horizontalAdvance(text), fm.height());
    // Halves round to the even neighbour.
    const int x = int(std::nearbyint((size.width() - ts.width()) / 2.0));
    const int y = int(std::nearbyint((size.height() - ts.height()) / 2.0));
    // The text is drawn left- and top-aligned inside that exact box, so the offsets computed above
    // alone decide the centring.
    p.drawText(QRect(QPoint(x, y), ts), Qt::AlignLeft | Qt::AlignTop, text);
    return img;
}

namespace
{
// The stored picture, or the code drawn as text when there is none; a damaged picture throws.
QImage roomTypeImage(const TovField *f, const QString &code, const QColor &color, int points,
                     const QSize &size)
{
    // A missing field gives empty bytes. Anything under 40 bytes, empty included, is drawn as the
    // code in bold Arial at the given point size instead of being decoded; only PNG data is
    // accepted.
    const QByteArray bytes = f ? f->Value().toByteArray() : QByteArray();
    if (bytes.size() < 40)
        return TdHR::TextImage(code, QFont(QStringLiteral("Arial"), points, QFont::Bold), color, size);
    QImage img;
    // This throw is caught per row in loadRoomTypes.
    if (!img.loadFromData(bytes, "PNG"))
        throw TovDataError(QStringLiteral("damaged room-type picture"));
    return img;
}

QColor iconColor(const TovQuery &q)
{
    const TovField *f = q.FindField(QStringLiteral("ICONCOLOR"));
    // A missing field or a value below 1 gives navy (0,0,128). For example, 0x0000FF has a red
    // byte of 0xFF and gives pure red, while 0xFF0000 gives pure blue.
    const qint64 c = f ? f->AsInteger() : 0;
    // Stored colours are 0x00BBGGRR.
    return c >= 1 ? QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)) : QColor(0, 0, 128);
}
} // namespace

void TdHR::loadRoomTypes()
{
    RoomTypeIndexes.clear();
    RoomTypeNames.clear();
    RoomTypesInfoStringList.clear();
    TovQuery &q = *m_qTmp;
    q.Close();
    q.SetSQLText(QStringLiteral("select *  from HOTEL_ROOMTYPES order by nOrder"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        try {
            // Entries are appended in order, so a throw partway through the row keeps whatever was
            // appended before it.
            const qint64 id = q.FieldByName(QStringLiteral("ID")).AsInteger();
            const QString code = q.FieldByName(QStringLiteral("CODE")).AsString();
            const QColor color = iconColor(q);
            // The small image's position in RoomTypes is recorded under the type id, so a form can
            // map an id to its icon.
            const int pos = RoomTypes.Add(
                roomTypeImage(q.FindField(QStringLiteral("PICT")), code, color, 8, RoomTypes.size));
            // Each name carries the type id in v, so a chosen name maps back to its room type.
            RoomTypeIndexes << TovIntItem{QString::number(id), pos};
            RoomTypeNames << TovIntItem{q.FieldByName(QStringLiteral("NAME")).AsString(), id};
            RoomTypesBig.Add(
                roomTypeImage(q.FindField(QStringLiteral("PICTBIG")), code, color, 11, RoomTypesBig.size));
            // One hint per type, tagged with the type id: a code line, then the five count lines.
            RoomTypesInfoStringList << TovIntItem{
                QStringList({TextByKey(QStringLiteral("roomcode")) + code, line("roombeds", q, "BEDS"),
                             line("roomchildbeds", q, "CHILDBEDCOUNT"), line("roomextra", q, "EXTCOUNT"),
                             line("roommin", q, "MINCOUNT"), line("roommax", q, "MAXCOUNT")})
                    .join(QStringLiteral("\r\n")),
                id};
        } catch (const std::exception &) {
            continue; // the rest of this row is abandoned; the next row loads as usual
        }
    }
    q.Close();
    // The list is sorted by the id as text, stably for equal ids, so the order is lexical: "12"
    // comes before "7". Any search over it must compare ids as text too.
    std::stable_sort(RoomTypeIndexes.begin(), RoomTypeIndexes.end(),
                     [](const TovIntItem &a, const TovIntItem &b) { return a.text < b.text; });
}

void TdHR::loadImages(const GlyphLoader &loadGlyph)
{
    QImage last; // a missing file repeats the image loaded before it
    auto next = [&](const char *group, const char *name) {
        // Without a loader, or when the loader returns a null image, the previous image is reused.
        // If nothing has loaded yet the null image goes in, and TovImageList keeps it unscaled.
        if (loadGlyph) {
            const QImage img = loadGlyph(QLatin1String(group), QLatin1String(name));
            if (!img.isNull())
                last = img;
        }
        return last;
    };
    // The lists are filled in a fixed order: one room-state glyph, one room-status glyph, then the
    // four clean kinds at positions 0 to 3.
    RoomState.Add(next("Glyphs", "RoomStateBusy"));
    RoomStatus.Add(next("Glyphs", "RoomStatusDirty"));
    for (const char *kind : {"CleanKind0", "CleanKind1", "CleanKind2", "CleanKind3"})
        CleanKinds.Add(next("Glyphs", kind));
    // Each button's index field gets its position in imgDbNavigator in this array's order. With
    // the list empty at construction, New gets 0, Copy 1 and RecordLast 14.
    const std::pair<const char *, int *> buttons[] = {
        {"New", &ImgNewIndex},          {"Copy", &ImgCopyIndex},           {"Edit", &ImgEditIndex},
        {"View", &ImgViewIndex},        {"Delete", &ImgDeleteIndex},       {"Printer", &ImgPrintIndex},
        {"Preview", &ImgPreviewIndex},  {"ExportToXLS", &ImgExportIndex},  {"ReloadDB", &ImgReloadDbIndex},
        {"Filter", &ImgFilterIndex},    {"FilterOff", &ImgFilterOffIndex}, {"RecordFirst", &ImgRecordFirst},
        {"RecordPrev", &ImgRecordPrev}, {"RecordNext", &ImgRecordNext},    {"RecordLast", &ImgRecordLast}};
    for (const auto &[name, index] : buttons)
        *index = imgDbNavigator.Add(next("Buttons", name));
}
