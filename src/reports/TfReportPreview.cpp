// The report preview window: its toolbar, zoom box, page area, status bar, context menu and keys.
#include "TfReportPreview.h"

#include "reports/engine/ReportDocument.h"
#include "shell/GlyphLoading.h"
#include "text/TextLoading.h"

#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// Uses the named glyph from the "Buttons" set when one is given and found. A null name or a
// missing glyph falls back to the style's standard icon.
QIcon icon(const char *glyph, QStyle::StandardPixmap fallback, const QWidget *w)
{
    QIcon i = glyph ? GlyphIcon(QStringLiteral("Buttons"), QLatin1String(glyph)) : QIcon();
    return i.isNull() ? w->style()->standardIcon(fallback) : i;
}
QString text(const char *key)
{
    return TextByKey(QLatin1String(key));
}
} // namespace

TfReportPreview::TfReportPreview(ovrep::ReportDocument &report, QWidget *parent)
    : TAdvancedTunableForm(parent), frxReport1(report)
{
    setObjectName(QStringLiteral("TfReportPreview"));
    setWindowTitle(text("::TfReportPreview"));
    resize(1275, 584);
    setFont(QFont(QStringLiteral("Tahoma"), font().pointSize()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Each part is built before it is placed in the layout. The three update calls come last
    // because they touch widgets from every build step.
    buildToolBar();
    layout->addWidget(ToolBar);
    buildPages();
    auto *split = new QSplitter(this);
    split->addWidget(FSidePanel);
    split->addWidget(FPreview);
    split->setStretchFactor(1, 1);
    // The first size belongs to the side panel, the second to the page area; stretch factor 1
    // gives extra width to the pages.
    split->setSizes({180, 1000}); // the outline and thumbnails take a narrow strip
    layout->addWidget(split, 1);
    buildStatusBar();
    layout->addWidget(StatusBar);
    buildContextMenu();
    connectKeys();
    updateControls();
    updatePageInfo();
    showZoomText();
}

TfReportPreview::~TfReportPreview() = default;

// Every named toolbar entry is recorded in FNames. That list gives Button its filter and
// ButtonNames its order.
QAction *TfReportPreview::addButton(const char *name, const QIcon &icon, const QString &hint)
{
    QAction *a = ToolBar->addAction(icon, hint);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint);
    FNames << QLatin1String(name);
    return a;
}

// Only names recorded in FNames count, so context-menu or Export_ actions are not returned
// although findChild finds them. For example, Button("CollapseMI") gives nullptr. PageE and ZoomCB
// are in FNames but are not actions, so they give nullptr too.
QAction *TfReportPreview::Button(const QString &name) const
{
    auto *a = findChild<QAction *>(name);
    return a && FNames.contains(name) ? a : nullptr;
}

QStringList TfReportPreview::ButtonNames() const
{
    return FNames;
}

void TfReportPreview::buildToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(addButton("PrintB", icon("Printer", QStyle::SP_FileIcon, this), text("repprint")),
            &QAction::triggered, this, &TfReportPreview::Print);
    // Prepared pages kept in a file of their own (.orp) and opened again without the data.
    connect(addButton("OpenB", icon(nullptr, QStyle::SP_DialogOpenButton, this), text("repopen")),
            &QAction::triggered, this, [this] { OpenPrepared(); });
    connect(addButton("SaveB", icon("Save", QStyle::SP_DialogSaveButton, this), text("repsave")),
            &QAction::triggered, this, [this] { exportWithDialog(QStringLiteral("orp")); });
    ExportPopup = new QMenu(this);
    ExportPopup->setObjectName(QStringLiteral("ExportPopup"));
    QAction *exportB = addButton("ExportB", icon(nullptr, QStyle::SP_DriveFDIcon, this), text("repexport"));
    exportB->setMenu(ExportPopup);
    // Clicking the Export button itself opens its drop-down, through the QToolButton that the
    // toolbar made for the action.
    connect(exportB, &QAction::triggered, this, [this] {
        if (auto *b =
                qobject_cast<QToolButton *>(ToolBar->widgetForAction(Button(QStringLiteral("ExportB")))))
            b->showMenu();
    });
    connect(addButton("xlsb", icon("ExportToXLS", QStyle::SP_FileIcon, this), text("repexportxlshint")),
            &QAction::triggered, this, [this] { exportWithDialog(QStringLiteral("xlsx")); });
    connect(
        addButton("PdfB", icon(nullptr, QStyle::SP_FileDialogDetailedView, this), text("repexportpdfhint")),
        &QAction::triggered, this, [this] { exportWithDialog(QStringLiteral("pdf")); });
    connect(addButton("MailPDF", icon("MailPDF", QStyle::SP_DialogYesButton, this),
                      text("::ExportToPDFAndEmail")),
            &QAction::triggered, this, &TfReportPreview::MailPDF);
    // Straight to a mail server (SMTP), for desks without a mail program.
    connect(addButton("EmailB", icon("Mail", QStyle::SP_DialogYesButton, this), text("repemail")),
            &QAction::triggered, this, [this] { EmailReport(); });
    connect(addButton("FindB", icon(nullptr, QStyle::SP_FileDialogContentsView, this), text("repfind")),
            &QAction::triggered, this, [this] { Find(QString()); });
    connect(addButton("ZoomPlusB", icon(nullptr, QStyle::SP_ArrowUp, this), text("repzoomin")),
            &QAction::triggered, this, [this] { SetZoom(FZoom + 0.25); });
    buildZoomBox();
    connect(addButton("ZoomMinusB", icon(nullptr, QStyle::SP_ArrowDown, this), text("repzoomout")),
            &QAction::triggered, this, [this] { SetZoom(FZoom - 0.25); });
    connect(
        addButton("FullScreenBtn", icon(nullptr, QStyle::SP_TitleBarMaxButton, this), text("repfullscreen")),
        &QAction::triggered, this, [this] { SetFullScreen(!FFullScreen); });
    // The two buttons work as a pair: at most one is checked, and both may be off.
    for (const char *name : {"OutlineB", "ThumbB"}) {
        const bool outline = qstrcmp(name, "OutlineB") == 0;
        QAction *a = addButton(
            name,
            icon(nullptr, outline ? QStyle::SP_FileDialogListView : QStyle::SP_FileDialogInfoView, this),
            text(outline ? "repoutline" : "repthumbnails"));
        a->setCheckable(true);
        // Checking one button unchecks the other. The other's toggled(false) then only
        // re-evaluates visibility. The panel stays visible while either button is checked.
        connect(a, &QAction::toggled, this, [this, outline](bool on) {
            QAction *other = Button(QString::fromLatin1(outline ? "ThumbB" : "OutlineB"));
            if (on)
                other->setChecked(false);
            FSidePanel->setVisible(on || other->isChecked());
            if (on) {
                FSidePanel->setCurrentWidget(outline ? FOutline : FThumbnails);
                // The list is refilled each time it is shown, so it includes pages laid out since
                // the last fill.
                outline ? fillOutline() : fillThumbnails();
            }
        });
    }
    connect(addButton("PageSettingsB", icon(nullptr, QStyle::SP_FileDialogDetailedView, this),
                      text("reppagesettings")),
            &QAction::triggered, this, &TfReportPreview::PageSetup);
    connect(
        addButton("DesignerB", icon("DesignMode", QStyle::SP_FileDialogNewFolder, this), text("repdesigner")),
        &QAction::triggered, this, [this] {
            if (OnDesign)
                OnDesign(frxReport1);
        });
    connect(
        addButton("FirstB", icon("RecordFirst", QStyle::SP_MediaSkipBackward, this), text("repfirstpage")),
        &QAction::triggered, this, [this] { ShowPage(0); });
    connect(addButton("PriorB", icon("RecordPrev", QStyle::SP_MediaSeekBackward, this), text("repprevpage")),
            &QAction::triggered, this, [this] { ShowPage(FPage - 1); });
    PageE = new QLineEdit(this);
    PageE->setObjectName(QStringLiteral("PageE"));
    PageE->setFixedWidth(35);
    ToolBar->addWidget(PageE);
    // The page box is recorded so that ButtonNames lists it in toolbar order. Button still gives
    // nullptr for it.
    FNames << PageE->objectName();
    connect(PageE, &QLineEdit::returnPressed, this, &TfReportPreview::goToTypedPage);
    connect(addButton("NextB", icon("RecordNext", QStyle::SP_MediaSeekForward, this), text("repnextpage")),
            &QAction::triggered, this, [this] { ShowPage(FPage + 1); });
    connect(addButton("LastB", icon("RecordLast", QStyle::SP_MediaSkipForward, this), text("replastpage")),
            &QAction::triggered, this, [this] { ShowPage(PageCount() - 1); });
    QAction *close =
        addButton("CancelB", icon(nullptr, QStyle::SP_DialogCloseButton, this), text("repclose"));
    connect(close, &QAction::triggered, this, &TfReportPreview::cancelOrClose);
    // Only this button shows its caption, and its minimum width keeps the caption from being cut.
    if (auto *b = qobject_cast<QToolButton *>(ToolBar->widgetForAction(close))) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon); // the only button that shows its caption
        b->setMinimumWidth(90);
    }
}

void TfReportPreview::buildZoomBox()
{
    ZoomCB = new QComboBox(this);
    ZoomCB->setObjectName(QStringLiteral("ZoomCB"));
    ZoomCB->setEditable(true);
    // Typed values are never added as items. The list therefore always keeps its eight entries, so
    // entries 7 and 8 stay the two zoom modes.
    ZoomCB->setInsertPolicy(QComboBox::NoInsert);
    ZoomCB->setFixedWidth(97);
    ZoomCB->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"),
                      QStringLiteral("100%"), QStringLiteral("150%"), QStringLiteral("200%"),
                      text("repzoompagewidth"), text("repzoomwholepage")});
    ToolBar->addWidget(ZoomCB);
    FNames << ZoomCB->objectName();
    // Both a choice from the list and Enter in the edit part go through ZoomCBChosen.
    connect(ZoomCB, &QComboBox::activated, this, &TfReportPreview::ZoomCBChosen);
    connect(ZoomCB->lineEdit(), &QLineEdit::returnPressed, this, &TfReportPreview::ZoomCBChosen);
}

void TfReportPreview::buildPages()
{
    FPreview = new QScrollArea(this);
    FPreview->setObjectName(QStringLiteral("FPreview"));
    FPreview->setFrameShape(QFrame::NoFrame);
    FPreview->setAlignment(Qt::AlignHCenter);
    FPreview->setBackgroundRole(QPalette::Dark);
    FPreview->setFocusPolicy(Qt::StrongFocus);
    FImage = new QLabel;
    FImage->setObjectName(QStringLiteral("PageImage"));
    FImage->setMouseTracking(true); // the hand over tagged objects
    // The filter on the image and on the viewport lets eventFilter see mouse movement and clicks
    // over the page.
    FImage->installEventFilter(this);
    FPreview->setWidget(FImage);
    FPreview->viewport()->installEventFilter(this);
    FSidePanel = new QStackedWidget(this);
    FOutline = new QListWidget(FSidePanel);
    FOutline->setObjectName(QStringLiteral("Outline"));
    FThumbnails = new QListWidget(FSidePanel);
    FThumbnails->setObjectName(QStringLiteral("Thumbnails"));
    FThumbnails->setViewMode(QListView::IconMode);
    FThumbnails->setFlow(QListView::TopToBottom);
    FThumbnails->setIconSize(QSize(120, 170));
    FSidePanel->addWidget(FOutline);
    FSidePanel->addWidget(FThumbnails);
    FSidePanel->setMinimumWidth(160);
    FSidePanel->hide();
    for (QListWidget *list : {FOutline, FThumbnails})
        connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
            if (row >= 0)
                ShowPage(row);
        });
}

void TfReportPreview::buildStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // The first panel keeps 200 pixels; messages and hints share the rest equally, whatever the width.
    for (int i = 0; i < 3; ++i) {
        Panels[i] = new QLabel(StatusBar);
        Panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        if (i > 0)
            Panels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        StatusBar->addWidget(Panels[i], i == 0 ? 0 : 1);
    }
    Panels[0]->setMinimumWidth(200);
    Panels[0]->setMaximumWidth(200);
    // Above 96 logical dpi the status bar is fixed at 24 pixels high.
    if (logicalDpiY() > 96)
        StatusBar->setFixedHeight(24);
}

void TfReportPreview::buildContextMenu()
{
    ContextMenu = new QMenu(this);
    ContextMenu->setObjectName(QStringLiteral("ContextMenu"));
    // The engine has no drill-down group headers, so both stay hidden (see updateControls).
    for (const char *name : {"CollapseMI", "ExpandMI"}) {
        QAction *a = ContextMenu->addAction(
            text(qstrcmp(name, "CollapseMI") == 0 ? "repcollapseall" : "repexpandall"));
        a->setObjectName(QLatin1String(name));
        a->setVisible(false);
    }
    ContextMenu->addSeparator()->setVisible(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens only when some action is visible. With all of them hidden, a right-click
    // shows nothing.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        for (QAction *a : ContextMenu->actions())
            if (a->isVisible()) {
                ContextMenu->popup(mapToGlobal(pos));
                return;
            }
    });
}

void TfReportPreview::connectKeys()
{
    // WidgetWithChildrenShortcut makes the keys act only while the focus is inside this window, so
    // several previews do not take each other's keys.
    const auto key = [this](const QKeySequence &seq, auto slot) {
        new QShortcut(seq, this, this, slot, Qt::WidgetWithChildrenShortcut);
    };
    key(QKeySequence(Qt::Key_F11), [this] { SetFullScreen(!FFullScreen); });
    key(QKeySequence(Qt::Key_Escape), [this] { cancelOrClose(); });
    // F3 repeats the last search text. The standard Find key passes an empty text, so Find asks
    // for a new one.
    key(QKeySequence(Qt::Key_F3), [this] { Find(FFindText); });
    key(QKeySequence(QKeySequence::Find), [this] { Find(QString()); });
    key(QKeySequence(Qt::Key_PageDown), [this] { ShowPage(FPage + 1); });
    key(QKeySequence(Qt::Key_PageUp), [this] { ShowPage(FPage - 1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { ShowPage(0); });
    key(QKeySequence(Qt::CTRL | Qt::Key_End), [this] { ShowPage(PageCount() - 1); });
    key(QKeySequence(QKeySequence::Print), [this] { Print(); });
}

void TfReportPreview::resizeEvent(QResizeEvent *event)
{
    TAdvancedTunableForm::resizeEvent(event);
    // After every resize, the page-width and whole-page modes need their zoom recomputed for the
    // new size.
    applyZoomMode();
}
