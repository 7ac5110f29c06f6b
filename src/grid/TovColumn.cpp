/*
 * Each setter stores its value and then tells the owning grid what kind of change happened (field
 * position, layout, grouping or sort marks), so the grid recomputes from the column's new state.
 * The column order and the two bands are lists held by the grid, and the column only looks itself
 * up in them.
 */
#include "TovColumn.h"

#include "dataaccess/ovDataSet.h"
#include "dataaccess/ovValue.h"
#include "ovDbGrid.h"
#include "TovGridImages.h"

int TovColumn::Index() const
{
    // Gives -1 when the grid's column list does not hold this column.
    return FGrid->FColumns.indexOf(const_cast<TovColumn *>(this));
}

void TovColumn::SetFieldName(const QString &name)
{
    FFieldName = name;
    FGrid->ReColumnPosChanged();
}

TovField *TovColumn::Field() const
{
    TovDataSet *ds = FGrid->DataSet();
    return ds && ds->Active() ? ds->FindField(FFieldName) : nullptr;
}

void TovColumn::SetCaption(const QString &caption)
{
    FCaption = caption;
    FGrid->columnsChanged();
}

int TovColumn::BandColumnIndex() const
{
    // Any band number other than 0 is looked up in band 1, the same folding SetBand applies.
    return FGrid->FBands[FBandIndex == 0 ? 0 : 1].indexOf(const_cast<TovColumn *>(this));
}

void TovColumn::SetBand(int band, int indexInBand)
{
    // There are only two bands: band 5 becomes 1. An index of -1 or one past the end (say 7 in a
    // band of 3) appends the column.
    band = band == 0 ? 0 : 1;
    FGrid->FBands[FBandIndex].removeOne(this);
    FBandIndex = band;
    QList<TovColumn *> &list = FGrid->FBands[band];
    list.insert(indexInBand < 0 || indexInBand > list.size() ? list.size() : indexInBand, this);
    FGrid->columnsChanged();
}

void TovColumn::SetBandColumnIndex(int index)
{
    SetBand(FBandIndex, index);
}

void TovColumn::SetWidth(int width)
{
    FWidth = qBound(0, width, 2000); // a stored absurd width must not make the grid unusable
    FGrid->columnsChanged();
}

void TovColumn::SetVisible(bool visible)
{
    FVisible = visible;
    FGrid->columnsChanged();
}

void TovColumn::SetGroupIndex(int index)
{
    // Any negative index collapses to -1, the column's default.
    FGroupIndex = index < 0 ? -1 : index;
    FGrid->groupingChanged();
}

void TovColumn::SetSort(SortOrder order)
{
    FSort = order;
    FGrid->sortMarksChanged();
}

void TovColumn::SetIsCheckBox(bool on)
{
    FKind = on ? Kind::CheckBox : Kind::Text;
    FGrid->columnsChanged();
}

void TovColumn::SetImageComboBox(int nImageIndex)
{
    FKind = Kind::ImageCombo;
    FImageIndex = nImageIndex;
    FImageValue = ImageValueFor(nImageIndex);
    FGrid->columnsChanged();
}

QString TovColumn::ImageValueFor(int imageIndex)
{
    if (imageIndex == TovGridImages::DF_DISABLED)
        return QStringLiteral("-1");
    if (imageIndex == TovGridImages::DF_LOCKED)
        return QStringLiteral("-10");
    return QStringLiteral("1");
}

int TovColumn::ImageForValue(const QVariant &value) const
{
    if (!isImageComboBox() || ovvalue::isNull(value))
        return -1;
    // The cell value is trimmed before comparing, so " -10 " shows the image of a column set up
    // with DF_LOCKED.
    return ovvalue::toString(value).trimmed() == FImageValue ? FImageIndex : -1;
}

bool TovColumn::HasGroupSummary() const
{
    // A set format decides alone. Unset, every field sums except one named ID or containing NDOC
    // after upper-casing, e.g. "doc_ndoc".
    if (GroupSummaryFormat)
        return !GroupSummaryFormat->isEmpty();
    const QString name = FFieldName.toUpper();
    return name != QLatin1String("ID") && !name.contains(QLatin1String("NDOC"));
}
