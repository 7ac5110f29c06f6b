// The incremental search box: debounce, keys taken from the grid, states, thresholds, the hint
// label and the narrowing query.

#include "TovIncrementalSearch.h"

#include "dataaccess/ovQuery.h"
#include "dataaccess/ovStrUtils.h"
#include "ovDbGrid.h"
#include "SearchPatterns.h"
#include "text/TextLoading.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QTimer>

using namespace ovgrid;

namespace
{
// Each keystroke restarts the timer, so a tick comes 300 ms after the last one; the timer repeats,
// and TimerTick skips ticks whose term has not changed.
constexpr int kDebounceMs = 300;
constexpr QChar kBackspace = QChar(8);

void openIfClosed(TovDataSet *dataSet)
{
    // Only a TovCustomQuery is opened here; any other kind of data set is left as it is.
    if (auto *q = qobject_cast<TovCustomQuery *>(dataSet); q && !q->Active())
        q->Open();
}
} // namespace

TovIncrementalSearch::TovIncrementalSearch(QWidget *parent)
    : QLineEdit(parent), FTimerSearch(new QTimer(this))
{
    FTimerSearch->setInterval(kDebounceMs);
    // A timeout runs TimerTick only while ticks are attached; leave detaches them, so a timeout
    // already queued does nothing.
    connect(FTimerSearch, &QTimer::timeout, this, [this] {
        if (FTickAttached)
            TimerTick();
    });
    KeepUpperCase(this);
}

TovIncrementalSearch::~TovIncrementalSearch()
{
    FTimerSearch->stop();
    delete FHintLabel; // a QPointer: nothing when the label's parent took it down first
}

void TovIncrementalSearch::SetCurrentControl(TovDBGrid *grid)
{
    FCurrentControl = grid;
    if (!grid)
        return;
    // The grid takes the current thresholds now, and the two setters below keep it in step later.
    grid->NStartSearch = FNStartSearch;
    grid->NLocalSearch = FNLocalSearch;
    // Key is passed by reference, so the handler can clear it after taking the character.
    grid->OnKeyPress = [this](TovDBGrid *sender, QChar &key) { OnKeyPressOfCurrentControl(sender, key); };
}

void TovIncrementalSearch::SetNStartSearch(int n)
{
    FNStartSearch = n;
    if (FCurrentControl)
        FCurrentControl->NStartSearch = n;
}

void TovIncrementalSearch::SetNLocalSearch(int n)
{
    FNLocalSearch = n;
    if (FCurrentControl)
        FCurrentControl->NLocalSearch = n;
}

// The hint sits 5 pixels right of the box, 2 below its top, in the hot-light colour.
void TovIncrementalSearch::SetLabelSearchCaption(const QString &caption)
{
    FLabelSearchCaption = caption;
    // An empty caption hides the label but keeps it for the next hint.
    if (caption.isEmpty()) {
        if (FHintLabel)
            FHintLabel->hide();
        return;
    }
    if (!FHintLabel) {
        FHintLabel = new QLabel(parentWidget());
        FHintLabel->setObjectName(objectName() + QStringLiteral("_Hint"));
        FHintLabel->setAttribute(Qt::WA_TranslucentBackground);
        QPalette palette = FHintLabel->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
        FHintLabel->setPalette(palette);
    }
    FHintLabel->setText(caption);
    FHintLabel->adjustSize();
    // right() is left + width - 1, so adding 1 gives the first pixel past the box. For example, a
    // box at x 10 and 100 wide has right() 109, which puts the label at x 115.
    FHintLabel->move(geometry().right() + 1 + 5, geometry().top() + 2);
    FHintLabel->show();
    FHintLabel->raise();
}

TovDataSet *TovIncrementalSearch::gridDataSet() const
{
    return FCurrentControl ? FCurrentControl->DataSet() : nullptr;
}

bool TovIncrementalSearch::gridEditing() const
{
    const TovDataSet *ds = gridDataSet();
    // While the grid's record is in Edit or Insert, keys belong to the grid's editor, not to the
    // search.
    return ds && (ds->state() == TovDataSet::State::Edit || ds->state() == TovDataSet::State::Insert);
}

void TovIncrementalSearch::restartTimer()
{
    // start() on a running timer restarts it, which pushes the next tick back by another 300 ms.
    FTimerSearch->start();
    FTickAttached = true;
}

// A bold font is how the display state shows.
void TovIncrementalSearch::setLook(QPalette::ColorRole background, const QColor &textColor, bool bold)
{
    QPalette p = palette();
    // The background is taken from a default palette, not from the current one, so the two looks
    // can replace each other freely.
    p.setColor(QPalette::Base, QPalette().color(background));
    p.setColor(QPalette::Text, textColor);
    setPalette(p);
    QFont f = font();
    f.setBold(bold);
    setFont(f);
    // The edit state is kept in step with the font: normal weight means the user is editing the
    // term.
    FInEdited = !bold;
}

void TovIncrementalSearch::MakeInEdit()
{
    setLook(QPalette::Base, Qt::black, false);
    // LastText is cleared, so the next tick treats the term as changed even if its text is the
    // same.
    LastText.clear();
}

void TovIncrementalSearch::MakeOutEdit()
{
    setLook(QPalette::Highlight, Qt::white, true);
}

void TovIncrementalSearch::EmptyText()
{
    clear();
    LastText.clear();
}

// A changed term takes effect once; a failure is swallowed and the next change is tried again.
void TovIncrementalSearch::TimerTick()
{
    // The comparison ignores case: with LastText "abc" and the text "ABC", nothing happens.
    if (!DoSearch || LastText.toUpper() == text().toUpper())
        return;
    try {
        // The box shows the cleaned text, so the query and LastText see the same term the user
        // sees.
        if (const QString clean = WithoutApostrophes(text()); clean != text())
            setText(clean);
        if (Query)
            DoSearchQuery();
        LastText = text();
        if (AfterChange)
            AfterChange(this);
    } catch (const std::exception &) {
        LastText = text();
    }
    FTickAttached = true;
}

void TovIncrementalSearch::OnKeyPressOfCurrentControl(QObject *, QChar &Key)
{
    if (!isVisible() || !FCurrentControl || gridEditing())
        return;
    if (Key == kBackspace) {
        takeBackspace();
        Key = QChar();
    } else if (ovutil::IsSearchChar(QString(Key)) && (Key != u' ' || (!text().isEmpty() && FInEdited))) {
        takeCharacter(Key);
        Key = QChar();
    }
}

void TovIncrementalSearch::takeCharacter(QChar key)
{
    restartTimer();
    // The first letter after the display state starts a new term: with "ABC" shown in bold, typing
    // d gives "D", not "ABCD".
    if (text().isEmpty() || !FInEdited) {
        LastText.clear();
        clear();
        MakeInEdit();
    }
    setText(text() + QString(key).toUpper());
    deselect();
    setCursorPosition(int(text().size()));
    // The deselect and the cursor move are done again after setFocus, because focus-in handling
    // runs in between.
    if (DoSetFocus) {
        setFocus();
        deselect();
        setCursorPosition(int(text().size()));
    }
}

// One letter left: the term is cleared and reported at once.
void TovIncrementalSearch::takeBackspace()
{
    // The tick is attached without restarting the timer.
    FTickAttached = true;
    if (text().size() == 1) {
        clear();
        LastText = QStringLiteral("1");
        if (AfterChange)
            AfterChange(FCurrentControl->View());
    } else if (text().size() > 1) {
        MakeInEdit();
        // MakeInEdit clears LastText, so the shortened term counts as changed on the next tick.
        setText(text().chopped(1));
    }
}

void TovIncrementalSearch::keyPressEvent(QKeyEvent *event)
{
    // Every key restarts the debounce before the line edit handles it.
    FTimerSearch->start();
    QLineEdit::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_F1:
    case Qt::Key_F2:
    case Qt::Key_F3:
        // These keys leave the box after the line edit has processed them.
        DoExit();
        break;
    default:
        break;
    }
}

void TovIncrementalSearch::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    MakeInEdit();
    restartTimer();
}

// The focus is on its way to another control already: it is not pulled back to the grid.
void TovIncrementalSearch::focusOutEvent(QFocusEvent *event)
{
    leave(false);
    QLineEdit::focusOutEvent(event);
}

void TovIncrementalSearch::DoExit()
{
    leave(true);
}

void TovIncrementalSearch::leave(bool focusGrid)
{
    // FExiting stops re-entry: moving the focus to the grid below fires focusOutEvent, which calls
    // leave again.
    if (FExiting || !isVisible() || !isEnabled())
        return;
    FExiting = true;
    try {
        // OnSearchExit is asked only while the term is being edited; when it sets repeat, LastText
        // is left as it was, so the comparison below can still run the term.
        if (FInEdited && OnSearchExit) {
            bool repeat = false;
            OnSearchExit(repeat);
            if (!repeat)
                LastText = text(); // the pending term is dropped
        }
        // A term that contains '%' is not run on leaving.
        if (text().toUpper() != LastText.toUpper() && !text().contains(u'%'))
            TimerTick();
        FTimerSearch->stop();
        MakeOutEdit();
        FTickAttached = false;
        // The focus moves only when the grid and its parent are visible and the view accepts
        // focus.
        if (focusGrid && FCurrentControl && FCurrentControl->isVisible() && FCurrentControl->parentWidget() &&
            FCurrentControl->parentWidget()->isVisible() &&
            FCurrentControl->View()->focusPolicy() != Qt::NoFocus)
            FCurrentControl->View()->setFocus();
        const auto *q = qobject_cast<const TovCustomQuery *>(gridDataSet());
        // The hint stays while the query is marked IsEmpted, which IsSearchStarted sets when too
        // few letters were typed.
        if (hintShowing() && !(q && q->IsEmpted))
            SetLabelSearchCaption(QString());
    } catch (const std::exception &) {
    }
    // Reset after an exception too, so the next leave is not blocked.
    FExiting = false;
}

void TovIncrementalSearch::AfterTableScroll(TovDataSet &)
{
    DoExit();
}

// Russian plural of "символ": 1, 21, 101 символ; 2-4, 22-24 символа; 0, 5-20, 111-114 символов.
QString TovIncrementalSearch::GetNoSearchText(int NLetter)
{
    if (NLetter <= 0)
        return QString();
    const QStringList forms = TextByKey(QStringLiteral("searchletterforms")).split(u';');
    const int tens = NLetter % 100, ones = NLetter % 10;
    // For example, 112: 112 % 100 is 12, which falls in 11..14, so form 2 is used even though the
    // last digit is 2. forms.value gives an empty string for a missing entry.
    const int form = tens >= 11 && tens <= 14 ? 2 : ones == 1 ? 0 : ones >= 2 && ones <= 4 ? 1 : 2;
    return TextByKey(QStringLiteral("searchneedmore")).arg(NLetter).arg(forms.value(form));
}

bool TovIncrementalSearch::IsSearchStarted()
{
    TovDataSet *ds = gridDataSet();
    // True means the search may go on. For example, with a threshold of 3 and the text "AB", 2 <
    // 3, so the filter is cleared and the hint asks for 1 more letter.
    if (!ds || text().startsWith(u'%') || FNStartSearch <= 0 || !ds->Active() ||
        text().size() >= FNStartSearch)
        return true;
    ds->SetFiltered(false);
    ds->SetFilter(QString());
    if (auto *q = qobject_cast<TovCustomQuery *>(ds))
        q->IsEmpted = true;
    if (!hintShowing())
        SetLabelSearchCaption(GetNoSearchText(FNStartSearch - int(text().size())));
    return false;
}

// The term becomes a quoted literal of the filter, so no text can change what the filter does.
bool TovIncrementalSearch::IsLocalSearchStarted()
{
    TovDataSet *ds = gridDataSet();
    const QString t = text();
    // Local filtering needs a term longer than NStartSearch and at least NLocalSearch long. For
    // example, with 3 and 4, "ABCD" passes and "ABC" does not.
    if (!ds || t.startsWith(u'%') || t.trimmed().isEmpty() || SearchResultFieldName.isEmpty() ||
        FNStartSearch <= 0 || t.size() <= FNStartSearch || FNLocalSearch <= 0 || t.size() < FNLocalSearch)
        return false;
    openIfClosed(ds);
    if (!ds->Active())
        return false;
    // Filtering is switched off while the filter text changes, then switched on again.
    ds->SetFiltered(false);
    const QString pattern = FilterLiteral(LikePattern(t, true));
    ds->SetFilter(IsUpperFiltrInSearch
                      ? QStringLiteral("Upper(%1) like %2").arg(SearchResultFieldName, pattern)
                      : QStringLiteral("%1 like %2").arg(SearchResultFieldName, pattern));
    ds->SetFiltered(true);
    return true;
}

void TovIncrementalSearch::CheckSearchFromLike()
{
    // Acts only when a start threshold is set and the term begins with '%' or '*'.
    if (FNStartSearch <= 0 || !(text().startsWith(u'%') || text().startsWith(u'*')))
        return;
    QString t = text();
    // Every leading wildcard is stripped: "%*AB" becomes "AB".
    while (t.startsWith(u'%') || t.startsWith(u'*'))
        t.remove(0, 1);
    setText(t);
    SetLabelSearchCaption(TextByKey(QStringLiteral("searchnotfragment")));
}

QString TovIncrementalSearch::searchField() const
{
    // An explicit field name comes before the one parsed from the search statement.
    if (!FieldNameSearch.isEmpty())
        return FieldNameSearch;
    try {
        return SearchFieldFromStatement(QuerySearch->SQLText());
    } catch (const std::exception &) {
        return QString();
    }
}

bool TovIncrementalSearch::currentRecordMatches(const QString &field) const
{
    const TovDataSet *shown = QueryDataSource->DataSet();
    // A field is looked up only in an active, non-empty shown data set; the prefix test ignores
    // case.
    const TovField *f = shown && shown->Active() && !shown->IsEmpty() ? shown->FindField(field) : nullptr;
    return f && f->AsString().toUpper().startsWith(text().toUpper());
}

void TovIncrementalSearch::showDataSet(TovDataSet *dataSet)
{
    // The callback runs only when ShowDataSet returns true.
    if (ShowDataSet(QueryDataSource, dataSet) && OnChangeDataSetQuery)
        OnChangeDataSetQuery(this);
}

// Narrows the list through the search query, and asks the server only when the term needs it.
void TovIncrementalSearch::DoSearchQuery()
{
    if (!Query || !QuerySearch || !QueryDataSource)
        return;
    // An empty term closes the search query and shows the full list, opening it if needed.
    if (text().isEmpty()) {
        QuerySearch->Close();
        showDataSet(Query);
        openIfClosed(Query);
        return;
    }
    QString pattern = LikePattern(text(), false);
    const QString field = searchField();
    if (field.isEmpty())
        return;
    const TovDataSet *shown = QueryDataSource->DataSet();
    // When the term is not a shortening of LastText, the shown list may be kept. For example,
    // LastText "AB" and the term "ABC" with the current record "ABCD" needs no server call. "A"
    // after "AB" always queries again.
    if (shown && shown->Active() && !LastText.isEmpty() && !LastText.toUpper().startsWith(text().toUpper()) &&
        currentRecordMatches(field))
        return; // the current record already matches the longer term
    const TovParam *param = QuerySearch->Params().FindParam(QStringLiteral("Search"));
    // If the same pattern is already loaded in an active query, it is not reopened.
    if (QuerySearch->Active() && param && param->AsString() == pattern)
        return;
    // A pattern longer than the field is cut to size - 1 characters plus '%'. For example, a
    // 7-character pattern with field size 5 becomes its first 4 characters followed by '%'.
    if (const TovField *f = QuerySearch->FindField(field); f && f->Size() > 0 && f->Size() < pattern.size())
        pattern = pattern.left(f->Size() - 1) + u'%';
    // The parameter is set only while the query is closed.
    QuerySearch->Close();
    QuerySearch->ParamByName(QStringLiteral("Search")).SetAsString(pattern);
    QuerySearch->Open();
    showDataSet(QuerySearch);
}
