/*
 * A dock panel holds display-only items, each a group box with a read-only editor showing one
 * field of a data set's current record. DropColumn makes an item from a grid column header: it
 * picks the editor kind from the column, binds the item to the grid's data set and copies caption,
 * width and position. Items live in FItems and are redrawn together whenever a bound data set
 * changes row, data or contents. An event filter on each item box lets the mouse move or widen it.
 * A second filter on the grid lets the panel hide and reappear with the grid's form.
 */
#include "TovDropBox.h"

#include "dataaccess/ovDataSet.h"
#include "dataaccess/ovValue.h"
#include "ovDbGrid.h"
#include "shell/AnyDialog.h"
#include "shell/TabHost.h"
#include "shell/uAdvancedForm.h"
#include "text/TextLoading.h"
#include "TovGridImages.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolButton>

namespace
{
// ItemKind indexes this array by the item's kind value.
const char *const KindTexts[] = {"text", "checkbox", "imagecombobox", "memo"};

// A blank or all-space caption is replaced by the text-table entry, so an item's frame never has
// an empty title.
QString emptyCaptionRule(const QString &caption)
{
    return caption.trimmed().isEmpty() ? TextByKey(QStringLiteral("droppanelempty")) : caption;
}
} // namespace

// Ask starts as AskChoice and is the only thing closeEvent asks. FGroupBox is the parent of every
// item box.
TovDropBox::TovDropBox(QWidget *parent) : QDockWidget(parent), Ask(&AskChoice)
{
    setWindowTitle(TextByKey(QStringLiteral("droppanelcaption")));
    setFocusPolicy(Qt::NoFocus);
    FGroupBox = new QGroupBox(this);
    FGroupBox->setFocusPolicy(Qt::NoFocus);
    FGroupBox->setMinimumSize(MinItemWidth, 60);
    setWidget(FGroupBox);
}

TovDropBox::~TovDropBox()
{
    // The grid's list must not keep pointing at a panel that is being destroyed.
    if (FGrid)
        FGrid->FloatPanelsList.removeAll(this);
}

void TovDropBox::SetGrid(TovDBGrid *grid)
{
    // Unlisting from the old grid first keeps a panel registered with, and filtering events of,
    // one grid at most.
    if (FGrid) {
        FGrid->FloatPanelsList.removeAll(this);
        FGrid->removeEventFilter(this);
    }
    FGrid = grid;
    if (grid) {
        grid->FloatPanelsList.append(this);
        grid->installEventFilter(this); // the panel hides and shows with its grid's form
    }
}

// Items

const TovDropBox::TItem *TovDropBox::item(int index) const
{
    // A bad index yields null, so every accessor below returns an empty string, 0 or false instead
    // of failing.
    return index >= 0 && index < ItemsCount() ? &FItems[size_t(index)] : nullptr;
}

TovDropBox::TItem *TovDropBox::item(int index)
{
    return index >= 0 && index < ItemsCount() ? &FItems[size_t(index)] : nullptr;
}

QWidget *TovDropBox::ItemBox(int index) const
{
    const TItem *it = item(index);
    return it ? it->box : nullptr;
}

QString TovDropBox::ItemCaption(int index) const
{
    const TItem *it = item(index);
    // AddItem always creates the box as a QGroupBox, which makes this cast hold.
    return it ? static_cast<QGroupBox *>(it->box)->title() : QString();
}

void TovDropBox::SetItemCaption(int index, const QString &caption)
{
    if (TItem *it = item(index))
        static_cast<QGroupBox *>(it->box)->setTitle(emptyCaptionRule(caption));
}

QString TovDropBox::ItemFieldName(int index) const
{
    const TItem *it = item(index);
    return it ? it->field : QString();
}

void TovDropBox::SetItemFieldName(int index, const QString &field)
{
    if (TItem *it = item(index)) {
        it->field = field;
        // The editor is refilled at once from the bound data set's current record.
        showValue(*it);
    }
}

TovDataSet *TovDropBox::ItemDataSource(int index) const
{
    const TItem *it = item(index);
    return it ? it->source.data() : nullptr;
}

// The items follow the source's current record.
void TovDropBox::SetItemDataSource(int index, TovDataSet *source)
{
    TItem *it = item(index);
    if (!it)
        return;
    it->source = source;
    // UniqueConnection means items sharing a source connect only once. Each signal refreshes all
    // items, not just this one.
    if (source) {
        connect(source, &TovDataSet::currentChanged, this, &TovDropBox::refreshItems, Qt::UniqueConnection);
        connect(source, &TovDataSet::rowChanged, this, &TovDropBox::refreshItems, Qt::UniqueConnection);
        connect(source, &TovDataSet::dataReset, this, &TovDropBox::refreshItems, Qt::UniqueConnection);
    }
    showValue(*it);
}

bool TovDropBox::ItemReadOnly(int index) const
{
    const TItem *it = item(index);
    return it && it->readOnly;
}

void TovDropBox::SetItemReadOnly(int index, bool readOnly)
{
    if (TItem *it = item(index))
        it->readOnly = readOnly; // the editor never edits either way
}

int TovDropBox::ItemLeft(int index) const
{
    const TItem *it = item(index);
    return it ? it->box->x() : 0;
}

void TovDropBox::SetItemLeft(int index, int left)
{
    if (TItem *it = item(index))
        it->box->move(left, it->box->y());
}

int TovDropBox::ItemTop(int index) const
{
    const TItem *it = item(index);
    return it ? it->box->y() : 0;
}

void TovDropBox::SetItemTop(int index, int top)
{
    if (TItem *it = item(index))
        it->box->move(it->box->x(), top);
}

int TovDropBox::ItemWidth(int index) const
{
    const TItem *it = item(index);
    return it ? it->box->width() : 0;
}

void TovDropBox::SetItemWidth(int index, int width)
{
    // fitItem runs after the resize so the inner frame, editor and close button follow the new
    // width.
    if (TItem *it = item(index)) {
        it->box->resize(BoundedExtent(width), it->box->height());
        fitItem(*it);
    }
}

QString TovDropBox::ItemKind(int index) const
{
    const TItem *it = item(index);
    return it ? QString::fromLatin1(KindTexts[it->kind]) : QString();
}

int TovDropBox::ItemParam(int index) const
{
    const TItem *it = item(index);
    return it ? it->param : 0;
}

QString TovDropBox::ItemText(int index) const
{
    const TItem *it = item(index);
    if (!it)
        return QString();
    // The editor kind is recognised by widget type, in order. A disabled check box reads as an
    // empty string (a null value). An image label gives its imageNumber, -1 when no image shows.
    if (auto *edit = qobject_cast<QLineEdit *>(it->editor))
        return edit->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(it->editor))
        return memo->toPlainText();
    if (auto *check = it->editor->findChild<QCheckBox *>())
        return !check->isEnabled()  ? QString()
               : check->isChecked() ? QStringLiteral("1")
                                    : QStringLiteral("0");
    return it->editor->property("imageNumber").toString();
}

// The editors only display: the inner box lets the mouse through to the item, nothing takes the focus.
QWidget *TovDropBox::makeEditor(TControlKind kind, QWidget *parent) const
{
    QWidget *editor = nullptr;
    // A default line edit's height sets the editor heights; a memo is three lines tall.
    const int lineHeight = QLineEdit().sizeHint().height();
    switch (kind) {
    case ckCheckBox: {
        editor = new QWidget(parent);
        auto *row = new QHBoxLayout(editor);
        row->setContentsMargins(0, 0, 0, 0);
        // The check box sits centred inside a wrapper widget, which is why later code finds it
        // with findChild.
        row->addWidget(new QCheckBox(editor), 0, Qt::AlignCenter);
        editor->setFixedHeight(lineHeight);
        break;
    }
    case ckImageComboBox: {
        auto *label = new QLabel(parent);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::StyledPanel);
        // -1 means no image; showValue updates it and ItemText reads it.
        label->setProperty("imageNumber", -1);
        label->setFixedHeight(lineHeight);
        editor = label;
        break;
    }
    case ckMemo: {
        auto *memo = new QPlainTextEdit(parent);
        memo->setReadOnly(true);
        memo->setFixedHeight(lineHeight * 3);
        editor = memo;
        break;
    }
    case ckTextEdit:
        editor = new QLineEdit(parent);
        static_cast<QLineEdit *>(editor)->setReadOnly(true);
        editor->setFixedHeight(lineHeight);
        break;
    }
    // Child widgets get no focus either, so clicks never pull the focus away from the grid.
    editor->setFocusPolicy(Qt::NoFocus);
    for (QWidget *w : editor->findChildren<QWidget *>())
        w->setFocusPolicy(Qt::NoFocus);
    return editor;
}

void TovDropBox::AddItem(TControlKind kind, int nParam)
{
    TItem it;
    it.kind = kind;
    // Only an image combo keeps its parameter, the image index it shows.
    it.param = kind == ckImageComboBox ? nParam : 0;
    auto *box = new QGroupBox(emptyCaptionRule(QString()), FGroupBox);
    box->setFocusPolicy(Qt::NoFocus);
    box->setMouseTracking(true);
    box->installEventFilter(this);
    it.box = box;
    auto *inner = new QFrame(box);
    inner->setFrameShape(QFrame::NoFrame);
    // Passing mouse events through to the box lets this panel's event filter handle every press on
    // the item for moving and widening.
    inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    it.inner = inner;
    it.editor = makeEditor(kind, inner);
    const int editorHeight = it.editor->height();
    // The inner frame sits below the group box title, two pixels taller than its editor.
    inner->setGeometry(2, 15, MinItemWidth, editorHeight + 2);
    it.editor->move(2, 1);
    auto *close = new QToolButton(box);
    close->setText(QStringLiteral("x"));
    close->setFixedSize(16, 16);
    close->setFocusPolicy(Qt::NoFocus);
    // Only the button's y is set here; fitItem places it at the right edge.
    close->move(0, 18);
    it.close = close;
    // Deferred, so that the button's click finishes before the button goes.
    connect(close, &QToolButton::clicked, this, [this, box] {
        QMetaObject::invokeMethod(
            this, [this, box] { removeItem(box); }, Qt::QueuedConnection);
    });
    // Box height is editor height plus 24; with an editor 22 high, the box is 46.
    box->resize(MinItemWidth, editorHeight + 24);
    FItems.push_back(it);
    // The item is fitted and filled through the stored copy in FItems. TItem holds only pointers,
    // so the copy refers to the same widgets.
    fitItem(FItems.back());
    showValue(FItems.back());
    box->show();
}

// Inner box, editor and close button follow the item's width.
void TovDropBox::fitItem(TItem &it)
{
    const int w = it.box->width();
    // With a box 200 wide, an editor 22 high and an inner frame 24 high: inner width 174, editor
    // width 172, close button x 180.
    it.inner->resize(w - it.inner->height() - 2, it.inner->height());
    it.editor->resize(w - it.editor->height() - 6, it.editor->height());
    it.close->move(w - it.close->height() - 4, it.close->y());
}

void TovDropBox::removeItem(QWidget *box)
{
    for (auto i = FItems.begin(); i != FItems.end(); ++i)
        if (i->box == box) {
            // Deleting the box also deletes its inner frame, editor and close button, which are
            // its children.
            FItems.erase(i);
            delete box;
            return;
        }
}

void TovDropBox::ClearItems()
{
    for (const TItem &it : FItems)
        delete it.box;
    FItems.clear();
}

void TovDropBox::refreshItems()
{
    for (const TItem &it : FItems)
        showValue(it);
}

void TovDropBox::showValue(const TItem &it)
{
    TovDataSet *ds = it.source.data();
    // A field is read only from an active, non-empty source positioned on a row. Otherwise the
    // item shows a null value as empty text.
    const TovField *field =
        ds && ds->Active() && !ds->IsEmpty() && ds->currentRow() >= 0 ? ds->FindField(it.field) : nullptr;
    const QVariant value = field ? field->Value() : QVariant();
    const bool isNull = !field || ovvalue::isNull(value);
    const QString text = isNull ? QString() : ovvalue::toString(value);
    switch (it.kind) {
    case ckTextEdit:
        static_cast<QLineEdit *>(it.editor)->setText(text);
        static_cast<QLineEdit *>(it.editor)->setCursorPosition(0);
        break;
    case ckMemo:
        static_cast<QPlainTextEdit *>(it.editor)->setPlainText(text);
        break;
    case ckCheckBox: {
        // 1 checked, 0 unchecked; null (or anything else) drawn inactive
        auto *check = it.editor->findChild<QCheckBox *>();
        // "1" shows checked and enabled, "0" unchecked and enabled. Anything else, null included,
        // shows unchecked and disabled, which ItemText reports as empty.
        check->setChecked(text.trimmed() == QLatin1String("1"));
        check->setEnabled(text.trimmed() == QLatin1String("1") || text.trimmed() == QLatin1String("0"));
        break;
    }
    case ckImageComboBox: {
        const QString shown = TovColumn::ImageValueFor(it.param); // as the column it came from
        // An item made from a DF_LOCKED column shows its image only when the trimmed value is
        // "-10".
        const int image = !isNull && text.trimmed() == shown ? it.param : -1;
        auto *label = static_cast<QLabel *>(it.editor);
        label->setProperty("imageNumber", image);
        label->setPixmap(image >= 0 ? TovGridImages::Instance().image(image) : QPixmap());
        break;
    }
    }
}

// Moving (left button) and widening (right button) an item with the mouse.
bool TovDropBox::itemMouse(QWidget *box, QEvent *event)
{
    auto *e = static_cast<QMouseEvent *>(event);
    int index = -1;
    // Only boxes listed in FItems are handled; any other widget's mouse events pass on.
    for (int i = 0; i < ItemsCount() && index < 0; ++i)
        if (FItems[size_t(i)].box == box)
            index = i;
    if (index < 0)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press is taken only with the left or the right button alone and no modifier key held.
        if ((e->buttons() != Qt::LeftButton && e->buttons() != Qt::RightButton) ||
            e->modifiers() != Qt::NoModifier)
            return false;
        // FPress is the press point inside the box. A right press grabs the mouse so widening
        // continues while the cursor leaves the box.
        FPress = e->position().toPoint();
        if (e->buttons() == Qt::LeftButton)
            setWindowTitle(TextByKey(QStringLiteral("droppanelwidth")));
        else
            box->grabMouse();
        return true;
    case QEvent::MouseMove:
        box->raise();
        // A negative FPress.x() means no drag is in progress.
        if (FPress.x() < 0)
            return false;
        if (e->buttons() == Qt::LeftButton)
            box->move(FGroupBox->mapFromGlobal(e->globalPosition().toPoint()) - FPress);
        else if (e->buttons() == Qt::RightButton)
            SetItemWidth(index, qMax(MinItemWidth, int(e->position().x())));
        else
            FPress = QPoint(-1, -1);
        return true;
    case QEvent::MouseButtonRelease:
        if (FPress.x() < 0)
            return false;
        // The grab from a right press is released, the panel title is restored and the item is
        // refitted.
        if (QWidget::mouseGrabber() == box)
            box->releaseMouse();
        setWindowTitle(TextByKey(QStringLiteral("droppanelcaption")));
        fitItem(FItems[size_t(index)]);
        FPress = QPoint(-1, -1);
        return true;
    default:
        return false;
    }
}

bool TovDropBox::eventFilter(QObject *watched, QEvent *event)
{
    // The grid's events are only observed, never consumed.
    if (watched == FGrid.data()) {
        followGrid(event);
        return false;
    }
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::MouseButtonRelease)
        if (auto *box = qobject_cast<QWidget *>(watched); box && box->parentWidget() == FGroupBox)
            return itemMouse(box, event);
    return QDockWidget::eventFilter(watched, event);
}

// A panel hides with its grid's form (another tab came up) and comes back with it; the window's
// own minimising is left to the window system.
void TovDropBox::followGrid(QEvent *event)
{
    // Spontaneous show and hide events, which come from the window system, are ignored. Only show
    // and hide events sent by the application are followed.
    if (event->spontaneous())
        return;
    if (event->type() == QEvent::Show && !FPendingPlace.isNull()) {
        // std::exchange clears the pending place so the saved placement is read once, on the
        // grid's first show after it was set.
        const QDomElement place = std::exchange(FPendingPlace, QDomElement());
        readPlace(place);
    } else if (event->type() == QEvent::Hide && isVisible()) {
        // The flag marks panels hidden because of the form. On the next show only these come back,
        // so a panel the user hid stays hidden.
        FHiddenWithForm = true;
        hide();
    } else if (event->type() == QEvent::Show && FHiddenWithForm) {
        FHiddenWithForm = false;
        show();
    }
}

void TovDropBox::closeEvent(QCloseEvent *event)
{
    // Answer 1 hides the panel and answer 2 removes it. Any other answer leaves the event ignored
    // and the panel open.
    const int answer = Ask(TextByKey(QStringLiteral("droppanelclosetitle")),
                           TextByKey(QStringLiteral("droppanelclosequestion")), 0, {},
                           TextByKey(QStringLiteral("droppanelclosebuttons")));
    event->ignore();
    if (answer == 1) {
        hide(); // still listed: the grid's menu shows it again
    } else if (answer == 2) {
        // Unlisting before deleteLater removes the panel from the grid's menu list at once rather
        // than when it is destroyed.
        SetGrid(nullptr);
        event->accept();
        deleteLater();
    }
}

// Dropping a header

void TovDropBox::DropColumn(TovColumn *column, const QPoint &at, Qt::KeyboardModifiers modifiers)
{
    if (!column || !FGrid)
        return;
    // A plain drop hides the column in the grid; with Shift or Ctrl held, the column stays
    // visible.
    if (!(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        column->SetVisible(false); // the header moves to the panel; with Shift or Ctrl it is copied
    const TovField *field = column->Field();
    if (column->isCheckBox())
        AddItem(ckCheckBox);
    else if (column->isImageComboBox())
        AddItem(ckImageComboBox, column->ImageIndex());
    else if (field && field->DataType() == ovnet::FieldType::Memo)
        AddItem(ckMemo);
    else
        AddItem(ckTextEdit);
    // AddItem appends, so the new item is the last one.
    const int i = ItemsCount() - 1;
    SetItemDataSource(i, FGrid->DataSet());
    SetItemCaption(i, column->Caption());
    SetItemFieldName(i, column->FieldName());
    SetItemReadOnly(i, column->ReadOnly());
    // The item is centred on the drop point. Dropping at (300, 100) a column 80 wide gives left
    // 260, top 94 and a requested width of 130.
    SetItemLeft(i, at.x() - column->Width() / 2);
    SetItemTop(i, at.y() - 6);
    SetItemWidth(i, column->Width() + 50);
}
