#pragma once

#include <functional>
#include <optional>
#include <QString>
#include <QVariant>

class TovDBGrid;
class TovField;

// One column of the list grid: the field it shows, its band and place in it, width, visibility,
// grouping, sort mark and editor kind (plain text, check box or image combo).
class TovColumn
{
public:
    enum class SortOrder { None, Ascending };
    enum class Kind { Text, CheckBox, ImageCombo };

    explicit TovColumn(TovDBGrid *grid) : FGrid(grid) {}

    TovDBGrid *Grid() const { return FGrid; }
    int Index() const; // place among all columns of the grid

    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString &name); // also refreshes the grid's system column indexes
    TovField *Field() const;                // none while the data set lacks the field
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);

    int BandIndex() const { return FBandIndex; }
    int BandColumnIndex() const;                  // place within its band
    void SetBand(int band, int indexInBand = -1); // -1: last in the band
    void SetBandColumnIndex(int index);

    int Width() const { return FWidth; }
    void SetWidth(int width);
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int index);
    SortOrder Sort() const { return FSort; }
    void SetSort(SortOrder order);

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }

    // Check box: 1 checked, 0 unchecked, NULL drawn inactive.
    Kind EditorKind() const { return FKind; }
    bool isCheckBox() const { return FKind == Kind::CheckBox; }
    void SetIsCheckBox(bool on);
    // Glyphs of the grid image list for the checked and the unchecked state (index and index + 1).
    void SetCheckBoxImageIndex(int index) { FCheckBoxImageIndex = index; }
    int CheckBoxImageIndex() const { return FCheckBoxImageIndex; }
    // One item: the image and the value that shows it ("-1" for DF_DISABLED, "-10" for DF_LOCKED, "1").
    void SetImageComboBox(int nImageIndex);
    bool isImageComboBox() const { return FKind == Kind::ImageCombo; }
    int ImageIndex() const { return isImageComboBox() ? FImageIndex : -1; }
    QString ImageComboValue() const { return FImageValue; }
    // The value that shows an image: "-1" for DF_DISABLED, "-10" for DF_LOCKED, else "1".
    static QString ImageValueFor(int imageIndex);
    // The image a cell value shows, -1 for none.
    int ImageForValue(const QVariant &value) const;

    // What a form shows instead of the field's own text (list items, money formats); empty: the field's.
    std::function<QString(const QVariant &value)> OnGetDisplayText;
    // The sum in a group's footer: unset, the plain sum of a numeric field that is no identifier
    // ("ID", a name with "NDOC"); empty, none; else a number format such as ",0.00" or ",0.###".
    std::optional<QString> GroupSummaryFormat;
    // The settings dialog lists a column by its caption, by this when the header is blank, and never
    // a system column (the record's id, colour, font and mark are the grid's own business).
    QString SettingsTitle;
    bool System = false;
    bool HasGroupSummary() const;
    // Alignment of the cells; none: the field's own.
    Qt::Alignment Alignment;

private:
    friend class TovDBGrid;
    TovDBGrid *FGrid;
    QString FFieldName;
    QString FCaption;
    int FBandIndex = 1;
    int FWidth = 80;
    bool FVisible = true;
    int FGroupIndex = -1;
    SortOrder FSort = SortOrder::None;
    bool FReadOnly = false; // columns edit unless told not to; the grid's ReadOnly comes first
    Kind FKind = Kind::Text;
    int FCheckBoxImageIndex = -1;
    int FImageIndex = -1;
    QString FImageValue;
};
