// Draws every picture the program loads from its data folder: glyph PNGs by group, form icons and
// the main menu picture. Usage: glyphgen <data folder>
#include "IcoWriter.h"
#include "Motifs.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QTextStream>

#include <functional>

using namespace motif;
using namespace motif::colour;
using Draw = std::function<void(QPainter &)>;

namespace
{

// The image starts fully transparent, so unpainted areas stay see-through in the PNG or icon, and
// antialiasing smooths edges at small sizes. Drawings are written once in 32-unit coordinates and
// scaled here.
QImage Render(const Draw &draw, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Both axes get the same factor, so shapes keep their proportions. For side 24 the factor is
    // 0.75 and the grid corner (32, 32) maps to pixel (24, 24); for side 16 the point (16, 16)
    // lands on (8, 8).
    p.scale(side / 32.0, side / 32.0);
    draw(p);
    return image;
}

// forward picks a right-facing triangle (angle 0) and a positive offset from the centre, and
// backward mirrors both. toEnd adds a bar on the outer side.
void Nav(QPainter &p, bool forward, bool toEnd)
{
    const qreal angle = forward ? 0 : 180;
    const qreal sign = forward ? 1 : -1;
    // The triangle sits 7 units from the centre for a single step and 5 when a bar follows.
    // RecordNext places it at x 23; RecordLast places it at x 21, with the bar covering x 22 to
    // 25. Backwards, these become 9, and 11 with the bar at 7 to 10.
    Triangle(p, QPointF(16 + sign * (toEnd ? 5 : 7), 16), 12, angle, Blue);
    if (toEnd) {
        // No pen and a Blue brush make the bar a filled shape without an outline, in the
        // triangle's colour.
        p.setPen(Qt::NoPen);
        p.setBrush(Blue);
        p.drawRect(QRectF(forward ? 22 : 7, 7, 3, 18));
    }
}

// Each key becomes a file name under Buttons, written at 32 pixels. QMap keeps keys sorted and
// unique, so a key listed twice would leave only one entry.
QMap<QString, Draw> ButtonGlyphs()
{
    return {
        {"GoToWelcome", [](QPainter &p) { House(p, QRectF(4, 4, 24, 24), Blue); }},
        {"ExitApplication", [](QPainter &p) { Power(p, QPointF(16, 17), 10, Red); }},
        {"CopyPage",
         [](QPainter &p) {
             // Later calls paint over earlier ones, so the blue tab, drawn second, sits in front
             // of the grey one.
             Tab(p, QRectF(3, 3, 18, 16), Grey);
             Tab(p, QRectF(11, 12, 18, 16), Blue);
         }},
        {"CopyPageFast",
         [](QPainter &p) {
             Tab(p, QRectF(3, 6, 20, 18), Blue);
             Bolt(p, QRectF(18, 10, 12, 20), Orange);
         }},
        {"ModalBack", [](QPainter &p) { UTurn(p, QRectF(4, 5, 22, 22), Blue); }},
        {"ChangePassword",
         [](QPainter &p) {
             Key(p, QPointF(10, 10), 1.0, Orange);
             Pencil(p, QPointF(5, 29), 16, Blue);
         }},
        {"Logout",
         [](QPainter &p) {
             Door(p, QRectF(4, 4, 14, 24), Brown);
             Arrow(p, {14, 16}, {30, 16}, Red, 3.5);
         }},
        {"Login",
         [](QPainter &p) {
             Door(p, QRectF(14, 4, 14, 24), Brown);
             Arrow(p, {2, 16}, {19, 16}, Green, 3.5);
         }},
        {"NewUser",
         [](QPainter &p) {
             Person(p, QPointF(13, 9), 1.0, Blue);
             BadgePlus(p, {24, 23}, 7, Green);
         }},
        {"AdminUserManage",
         [](QPainter &p) {
             Person(p, QPointF(12, 9), 1.0, Blue);
             Gear(p, {23, 23}, 8, Grey);
         }},
        {"New",
         [](QPainter &p) {
             Document(p, QRectF(6, 3, 18, 24), Light);
             BadgePlus(p, {23, 23}, 7, Green);
         }},
        {"Copy",
         [](QPainter &p) {
             Document(p, QRectF(4, 2, 16, 20), Light);
             Document(p, QRectF(12, 9, 16, 20), Blue);
         }},
        {"Edit",
         [](QPainter &p) {
             Document(p, QRectF(5, 3, 18, 24), Light);
             Pencil(p, QPointF(11, 28), 22, Blue);
         }},
        {"View", [](QPainter &p) { Eye(p, QPointF(16, 16), 26, Blue); }},
        {"Delete", [](QPainter &p) { Trash(p, QRectF(8, 7, 16, 21), Red); }},
        {"Printer", [](QPainter &p) { Printer(p, QRectF(3, 4, 26, 24), Grey); }},
        {"Preview",
         [](QPainter &p) {
             Document(p, QRectF(4, 2, 18, 24), Light);
             Magnifier(p, {19, 18}, 6, Blue);
         }},
        {"ExportToXLS",
         [](QPainter &p) {
             Sheet(p, QRectF(3, 4, 20, 22), Green);
             Arrow(p, {16, 24}, {30, 24}, Blue, 3);
         }},
        {"ReloadDB",
         [](QPainter &p) {
             Cylinder(p, QRectF(4, 4, 16, 22), Blue);
             CircularArrow(p, {23, 22}, 6, Green);
         }},
        {"Filter", [](QPainter &p) { Funnel(p, QRectF(5, 5, 22, 22), Blue); }},
        {"FilterOff",
         [](QPainter &p) {
             Funnel(p, QRectF(3, 4, 20, 20), Grey);
             BadgeCross(p, {23, 23}, 7, Red);
         }},
        {"RecordFirst", [](QPainter &p) { Nav(p, false, true); }},
        {"RecordPrev", [](QPainter &p) { Nav(p, false, false); }},
        {"RecordNext", [](QPainter &p) { Nav(p, true, false); }},
        {"RecordLast", [](QPainter &p) { Nav(p, true, true); }},
        {"GreenUp",
         [](QPainter &p) {
             Arrow(p, {16, 28}, {16, 4}, Green, 6);
         }},
        {"GreenDown",
         [](QPainter &p) {
             Arrow(p, {16, 4}, {16, 28}, Green, 6);
         }},
        {"RedDown",
         [](QPainter &p) {
             Arrow(p, {16, 4}, {16, 28}, Red, 6);
         }},
        {"Done", [](QPainter &p) { CheckMark(p, QRectF(5, 8, 22, 16), Green, 4.5); }},
        {"CheckAll",
         [](QPainter &p) {
             // The three boxes step 3 units right and 9 down, with tops at 3, 12 and 21. Each is 8
             // high, so the last ends at 29, inside the grid.
             for (int i = 0; i < 3; ++i)
                 CheckBox(p, QRectF(4 + i * 3, 3 + i * 9, 8, 8), true);
         }},
        {"UnCheckAll",
         [](QPainter &p) {
             for (int i = 0; i < 3; ++i)
                 CheckBox(p, QRectF(4 + i * 3, 3 + i * 9, 8, 8), false);
         }},
        {"Save", [](QPainter &p) { Floppy(p, QRectF(4, 4, 24, 24), Blue); }},
        {"Mail", [](QPainter &p) { Envelope(p, QRectF(3, 7, 26, 18), Blue); }},
        {"MailPDF",
         [](QPainter &p) {
             Document(p, QRectF(3, 2, 16, 21), Red);
             Envelope(p, QRectF(11, 14, 19, 14), Blue);
         }},
        {"FavoriteAdd",
         [](QPainter &p) {
             Star(p, {14, 14}, 12, Yellow);
             BadgePlus(p, {24, 24}, 7, Green);
         }},
        {"FavoriteDel",
         [](QPainter &p) {
             Star(p, {14, 14}, 12, Yellow);
             BadgeMinus(p, {24, 24}, 7, Red);
         }},
        {"AddRent",
         [](QPainter &p) {
             Calendar(p, QRectF(3, 5, 22, 21), Blue);
             BadgePlus(p, {24, 24}, 7, Green);
         }},
        {"DelRent",
         [](QPainter &p) {
             Calendar(p, QRectF(3, 5, 22, 21), Blue);
             BadgeCross(p, {24, 24}, 7, Red);
         }},
        {"DesignMode",
         [](QPainter &p) {
             SetSquare(p, QRectF(3, 5, 22, 22), Teal);
             Pencil(p, QPointF(12, 28), 20, Orange);
         }},
    };
}

// Written at 24 pixels under DialogButtons. "Save" also appears among the button glyphs with a
// different box; the two are separate files because they go to different folders.
QMap<QString, Draw> DialogGlyphs()
{
    return {
        {"Save", [](QPainter &p) { Floppy(p, QRectF(3, 3, 26, 26), Blue); }},
        {"Cancel",
         [](QPainter &p) {
             BadgeCross(p, {16, 16}, 13, Red);
         }},
        {"Back",
         [](QPainter &p) {
             Arrow(p, {29, 16}, {3, 16}, Blue, 7);
         }},
        {"Exit",
         [](QPainter &p) {
             Door(p, QRectF(3, 3, 15, 26), Brown);
             Arrow(p, {13, 16}, {31, 16}, Red, 4.5);
         }},
        {"Ok",
         [](QPainter &p) {
             BadgeCheck(p, {16, 16}, 13, Green);
         }},
        {"Info",
         [](QPainter &p) {
             BadgeInfo(p, {16, 16}, 13, Blue);
         }},
        {"Save2",
         [](QPainter &p) {
             Floppy(p, QRectF(2, 2, 24, 24), Green);
             BadgeCheck(p, {24, 24}, 7, Blue);
         }},
    };
}

// Written at 16 pixels, so the scale is 0.5 and every grid unit is half a pixel.
QMap<QString, Draw> SmallGlyphs()
{
    return {
        {"ExpandGroupButton",
         [](QPainter &p) {
             // Pen width 2 in grid units becomes a one-pixel line at this size.
             p.setPen(QPen(Grey, 2));
             p.setBrush(Light);
             p.drawRoundedRect(QRectF(3, 3, 26, 26), 5, 5);
             Triangle(p, QPointF(16, 22), 9, 90, DarkBlue);
         }},
        {"Blank", [](QPainter &p) { CheckBox(p, QRectF(4, 4, 24, 24), false); }},
        {"Checked", [](QPainter &p) { CheckBox(p, QRectF(4, 4, 24, 24), true); }},
        {"RoomStateBusy", [](QPainter &p) { Person(p, QPointF(16, 9), 1.25, Red); }},
        {"RoomStatusDirty", [](QPainter &p) { Drop(p, QPointF(16, 19), 9, Brown); }},
        {"CleanKind0",
         [](QPainter &p) {
             Pie(p, {16, 16}, 12, 0, Teal);
         }},
        {"CleanKind1",
         [](QPainter &p) {
             Pie(p, {16, 16}, 12, 1, Teal);
         }},
        {"CleanKind2",
         [](QPainter &p) {
             Pie(p, {16, 16}, 12, 2, Teal);
         }},
        {"CleanKind3",
         [](QPainter &p) {
             // The fourth kind passes 4 quarters, so the four kinds draw 0, 1, 2 and 4 quarters.
             Pie(p, {16, 16}, 12, 4, Teal);
         }},
        {"DesignMode", [](QPainter &p) { SetSquare(p, QRectF(3, 3, 26, 26), Teal); }},
    };
}

// These pictures are returned as functions so the same drawing can serve both as a 64-pixel
// welcome button and as a form icon without repeating it.
Draw AppointmentPicture()
{
    return [](QPainter &p) {
        Calendar(p, QRectF(2, 4, 22, 22), Blue);
        Clock(p, {23, 22}, 8, DarkBlue);
    };
}

Draw ResourcesPicture()
{
    return [](QPainter &p) { Cube(p, {16, 16}, 24, Orange); };
}

Draw ResourceGroupsPicture()
{
    return [](QPainter &p) {
        Cube(p, {10, 12}, 13, Teal);
        Cube(p, {22, 12}, 13, Orange);
        Cube(p, {16, 23}, 13, Purple);
    };
}

Draw HolidaysPicture()
{
    return [](QPainter &p) {
        Calendar(p, QRectF(3, 5, 26, 24), Red);
        Star(p, {21, 21}, 6, Yellow);
    };
}

Draw ReservesPicture()
{
    return [](QPainter &p) { Calendar(p, QRectF(3, 4, 26, 24), Green); };
}

// Built from the shared factories, so each picture matches the form icon of the same name; only
// the output differs (64-pixel PNG here, multi-size icon there).
QMap<QString, Draw> WelcomeButtons()
{
    return {{"TfAppointment", AppointmentPicture()},
            {"TfSprResources", ResourcesPicture()},
            {"TfSprResourceGroups", ResourceGroupsPicture()},
            {"TfSprResourceHolidays", HolidaysPicture()},
            {"TfReserves", ReservesPicture()}};
}

// Each entry becomes one .ico file under FormIcons. TfResourceFormSpr reuses the resources
// picture, so its icon is identical to that of TfSprResources.
QMap<QString, Draw> FormIcons()
{
    // A captureless lambda held in a local, so the map entry below can name it.
    auto list = [](QPainter &p) { Sheet(p, QRectF(3, 4, 26, 24), Blue); };
    return {
        {"TfTabManager", [](QPainter &p) { Logo(p, QRectF(1, 1, 30, 30), Blue, Paper); }},
        {"TfHotelWelcome", [](QPainter &p) { House(p, QRectF(3, 3, 26, 26), Blue); }},
        {"TfAppointment", AppointmentPicture()},
        {"TfAppointmentEventEditor",
         [](QPainter &p) {
             Calendar(p, QRectF(2, 4, 22, 22), Blue);
             Pencil(p, QPointF(12, 30), 20, Orange);
         }},
        {"TfSprResources", ResourcesPicture()},
        {"TfSprResourceGroups", ResourceGroupsPicture()},
        {"TfSprResourceHolidays", HolidaysPicture()},
        {"TfResourceFormSpr", ResourcesPicture()},
        {"TfEntityListForm", list},
        {"TfAnyTableFiltered",
         [](QPainter &p) {
             Sheet(p, QRectF(2, 3, 22, 22), Blue);
             Funnel(p, QRectF(16, 16, 14, 14), Orange);
         }},
        {"TfAdminUserManage",
         [](QPainter &p) {
             Person(p, QPointF(12, 8), 1.0, Blue);
             Gear(p, {23, 23}, 8, Grey);
         }},
        {"TfPasswordChange", [](QPainter &p) { Key(p, QPointF(9, 9), 1.25, Orange); }},
        {"TfReserves", ReservesPicture()},
        {"TfDoReserve",
         [](QPainter &p) {
             Calendar(p, QRectF(2, 4, 22, 22), Green);
             BadgePlus(p, {24, 24}, 7, Green);
         }},
        {"TfCancelReserve",
         [](QPainter &p) {
             Calendar(p, QRectF(2, 4, 22, 22), Green);
             BadgeCross(p, {24, 24}, 7, Red);
         }},
        {"TfReportPreview",
         [](QPainter &p) {
             Document(p, QRectF(4, 2, 18, 24), Light);
             Magnifier(p, {19, 18}, 6, Blue);
         }},
        {"TfSelectReport",
         [](QPainter &p) {
             Document(p, QRectF(3, 2, 16, 20), Light);
             Document(p, QRectF(12, 9, 16, 20), Blue);
         }},
        {"TfDxPrintForm", [](QPainter &p) { Printer(p, QRectF(3, 4, 26, 24), Grey); }},
    };
}

// Creates the folder and any missing parents, then renders and saves each entry as key.png. A
// failed save is not reported; it is only left out of the returned count.
int WritePngs(const QString &folder, const QMap<QString, Draw> &pictures, int side)
{
    QDir().mkpath(folder);
    int written = 0;
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        written += Render(it.value(), side).save(folder + '/' + it.key() + ".png", "PNG") ? 1 : 0;
    return written;
}

// Each drawing is rendered at 16, 32 and 48 pixels, in that order, and the three images go to
// WriteIco as one .ico file per key. As with WritePngs, only successful writes are counted.
int WriteIcons(const QString &folder, const QMap<QString, Draw> &pictures)
{
    QDir().mkpath(folder);
    int written = 0;
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        const QList<QImage> sizes{Render(it.value(), 16), Render(it.value(), 32), Render(it.value(), 48)};
        written += WriteIco(folder + '/' + it.key() + ".ico", sizes) ? 1 : 0;
    }
    return written;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object is created before any painting and lives until main returns, so every
    // render below happens while it exists.
    QGuiApplication app(argc, argv);
    // Without a folder argument the program exits with code 2 before writing anything; arguments
    // after the first are ignored.
    if (argc < 2) {
        QTextStream(stderr) << "usage: glyphgen <data folder>\n";
        return 2;
    }
    // fromLocal8Bit decodes the path in the local encoding the shell used, so folder names outside
    // ASCII are kept.
    const QString data = QString::fromLocal8Bit(argv[1]);
    int count = 0;
    // Sizes per group: 32-pixel buttons, 24-pixel dialog buttons, 16-pixel small glyphs and
    // 64-pixel welcome buttons; form and menu icons are multi-size.
    count += WritePngs(data + "/Buttons", ButtonGlyphs(), 32);
    count += WritePngs(data + "/DialogButtons", DialogGlyphs(), 24);
    count += WritePngs(data + "/Glyphs", SmallGlyphs(), 16);
    count += WritePngs(data + "/WelcomeButtons", WelcomeButtons(), 64);
    count += WriteIcons(data + "/FormIcons", FormIcons());
    // The two menu pictures are defined inline and share one Logo drawing, differing only in the
    // back colour.
    count += WriteIcons(data + "/MainMenu",
                        {{"Main1", [](QPainter &p) { Logo(p, QRectF(1, 1, 30, 30), Blue, Paper); }},
                         {"Main2", [](QPainter &p) { Logo(p, QRectF(1, 1, 30, 30), Orange, Paper); }}});
    // count adds up the successes from every group, so a total below the number of entries shows
    // that some writes failed; the exit code is 0 either way.
    QTextStream(stdout) << count << " files written under " << data << "\n";
    return 0;
}
