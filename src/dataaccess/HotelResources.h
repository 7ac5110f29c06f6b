#pragma once

#include "net/WireDataset.h"

#include <functional>
#include <memory>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>

class TovMainSettings;
class TovMemTable;
class TovQuery;

// A fixed-size list of images that forms share (navigator buttons, room states, room types).
struct TovImageList {
    QSize size;
    QList<QImage> images;
    int Add(const QImage &image); // scaled to the list's size; returns the position
    int Count() const { return int(images.size()); }
};

// A text-list entry with an integer attached (room-type identifiers and image positions).
struct TovIntItem {
    QString text;
    qint64 v = 0;
};

// The data module of one login session: user and workstation fields, rights, allowed hotels,
// shared image lists, and the hotel's rooms and room types with their hint texts.
class TdHR : public QObject
{
    Q_OBJECT
public:
    using GlyphLoader = std::function<QImage(const QString &group, const QString &name)>;

    // Loads rooms, room types and images at once; a failure loading the rooms raises.
    explicit TdHR(const TovMainSettings &settings, const GlyphLoader &loadGlyph = {},
                  QObject *parent = nullptr);
    ~TdHR() override;

    TovQuery &qTmp() { return *m_qTmp; }

    // Session fields
    qint64 UserID = 0;
    QString UserName;
    QString UserLogin;
    qint64 SessionID = 0;
    qint64 IDDEFAULTHOTEL = 0, IDDEFAULTFIRM = 0, IDDEFAULTWARRANTY = 0, IDDEFAULTRATEPLAN = 0,
           IDDEFAULTGUESTTYPE = 0, IDDEFAULTAIM = 0, IdPayerTypePackage = 0;
    QString UserAllowHotels;
    bool IsTestDatabase = false;
    QString NameDataBase;
    QString ComputerName;
    bool IsUseLockSystem = false;
    QPointer<QObject> ovReport;   // the report manager, once it exists
    QPointer<QObject> LockSystem; // the door-lock encoder client, once it exists

    // Rights and hotels
    void LoadUserRights();
    void LoadAllowedHotels();
    qint64 TaskAllowed(qint64 IdTask, qint64 IdModule);
    qint64 FunctionAllowed(qint64 IdTask, qint64 IdFunction, qint64 IdModule);
    TovMemTable &AllowedReports(qint64 IdTask);
    TovMemTable *UserRightsFunctions() const { return m_functions.get(); }
    TovMemTable *UserRightsReports() const { return m_reports.get(); }
    TovMemTable *tHotels() const { return m_hotels.get(); }
    TovMemTable *tPointofSale() const { return m_pointsOfSale.get(); }

    // Images and room lists
    TovImageList CleanKinds{{16, 16}, {}}, RoomState{{16, 16}, {}}, RoomStatus{{16, 16}, {}},
        imgDbNavigator{{24, 24}, {}}, RoomTypes{{34, 16}, {}}, RoomTypesBig{{48, 32}, {}};
    int ImgEditIndex = -1, ImgCopyIndex = -1, ImgNewIndex = -1, ImgReloadDbIndex = -1, ImgViewIndex = -1,
        ImgFilterIndex = -1, ImgFilterOffIndex = -1, ImgDeleteIndex = -1, ImgExitIndex = -1,
        ImgPrintIndex = -1, ImgPreviewIndex = -1, ImgExportIndex = -1, ImgRecordLast = -1,
        ImgRecordFirst = -1, ImgRecordNext = -1, ImgRecordPrev = -1;
    QList<TovIntItem> RoomTypeNames, RoomTypeIndexes, RoomTypesInfoStringList;
    QStringList RoomInfoStringList, RoomStringList;

    // A size-by-size image with the text centred; the background is the transparent colour.
    static QImage TextImage(const QString &text, const QFont &font, const QColor &color, const QSize &size);

private:
    void loadRooms();
    void loadRoomTypes();
    void loadImages(const GlyphLoader &loadGlyph);
    std::unique_ptr<TovMemTable> copyOf(const QString &sql);
    static QList<ovnet::WireColumn> reportColumns(); // those of the rights statement's result

    TovQuery *m_qTmp;
    std::unique_ptr<TovMemTable> m_functions, m_reports, m_hotels, m_pointsOfSale;
};
