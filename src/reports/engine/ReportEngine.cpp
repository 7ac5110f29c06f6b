// Band layout: pages, page header and footer, groups, data rows, page breaks.
#include "ReportEngine.h"

#include "ReportFonts.h"

#include "ReportError.h"
#include "ReportQuery.h"
#include "ReportScript.h"
#include "ReportTexts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <utility>

namespace ovrep
{

ReportEngine::ReportEngine(const ReportDefinition &report, ReportScript &script,
                           const QHash<QString, ReportQuery *> &queries)
    : m_report(report), m_script(script), m_queries(queries)
{
}

PreparedReport ReportEngine::prepare()
{
    // Objects generated while laying out (cross-tab cell styles) live here. A deque keeps earlier
    // elements in place on push_back, and the shared pointer keeps them alive with the result that
    // points at them.
    m_result.ownedSources = std::make_shared<std::deque<ReportObject>>();
    m_script.engine().globalObject().setProperty(QStringLiteral("__aggv"), m_script.engine().newArray());
    // Page and TotalPages exist as 0 before any page starts.
    setPageVariables(0, 0);
    for (const ReportPage &page : m_report.pages)
        preparePage(page);
    // Second pass: the total is known now.
    const int total = int(m_result.pages.size());
    // Each deferred text is expanded again with its own page and the final total. For example, an
    // object on the third of five pages sees Page 3 and TotalPages 5; d.page is zero-based, hence
    // the +1.
    for (const Deferred &d : m_deferred) {
        setPageVariables(d.page + 1, total);
        // Found by indexes, not pointers, because the page and object lists grew during the first
        // pass.
        PreparedObject &o = m_result.pages[d.page].objects[d.object];
        o.text = expand(*d.text, &o.value);
    }
    return std::move(m_result);
}

void ReportEngine::setPageVariables(int page, int total)
{
    QJSValue global = m_script.engine().globalObject();
    global.setProperty(QStringLiteral("Page"), page);
    global.setProperty(QStringLiteral("TotalPages"), total);
}

void ReportEngine::preparePage(const ReportPage &page)
{
    PageBands bands;
    for (const ReportBand &b : page.bands) {
        bands.byName.insert(b.name, &b);
        switch (b.kind) {
        case BandKind::ReportTitle:
            bands.title = &b;
            break;
        case BandKind::ReportSummary:
            bands.summary = &b;
            break;
        case BandKind::PageHeader:
            bands.header = &b;
            break;
        case BandKind::PageFooter:
            bands.footer = &b;
            break;
        case BandKind::MasterData:
            // Only the first MasterData band of a page drives the data; a later one is reached
            // only by name as another band's child.
            if (!bands.master)
                bands.master = &b;
            break;
        case BandKind::GroupHeader:
            // Headers in file order, so the index is the group level: 0 is the outermost.
            bands.groupHeaders << &b;
            break;
        case BandKind::GroupFooter:
            bands.groupFooters << &b;
            break; // innermost first
        case BandKind::Child:
            break;
        }
    }
    // Aggregates must exist before the first row, so every text is compiled up front.
    const int groups = int(bands.groupHeaders.size());
    for (const ReportBand &b : page.bands) {
        int group = -1;
        if (b.kind == BandKind::GroupHeader)
            group = int(bands.groupHeaders.indexOf(&b));
        else if (b.kind == BandKind::GroupFooter)
            group = groups - 1 - int(bands.groupFooters.indexOf(&b));
        for (const ReportObject &o : b.objects)
            if (hasText(o.kind))
                compile(o, group);
    }
    m_page = &page;
    // m_bands points at this local PageBands and is set back to null before it goes out of scope.
    m_bands = &bands;
    // The title waits here until the first startPage() prints it.
    m_pendingTitle = bands.title;
    startPage();
    if (bands.master)
        runData(bands);
    // The summary follows the last group footers and, like any other band, may open a new page.
    printBand(bands.summary);
    endPage();
    m_bands = nullptr;
}

void ReportEngine::runData(const PageBands &bands)
{
    const ReportBand &master = *bands.master;
    ReportQuery *q = m_queries.value(master.dataset);
    if (!q)
        throw ReportError::at(QStringLiteral("reperrdataset"), master.name, master.line, master.dataset);
    const int groups = int(bands.groupHeaders.size());
    QList<int> conditions;
    for (const ReportBand *g : bands.groupHeaders)
        conditions << m_script.compile(g->condition, g->name, g->line);
    QVariantList previous;
    int line = 0;
    const int rows = q->rowCount();
    for (int r = 0; r < rows; ++r) {
        q->setRow(r);
        m_script.rowMoved(q);
        QVariantList values;
        for (int h : conditions)
            values << m_script.evaluate(h);
        int level = 0;
        if (r > 0) {
            // `level` is the outermost group whose condition changed. For example, values [A, 1]
            // after [A, 2] give level 1, so only the inner group closes and restarts.
            while (level < groups && values.at(level) == previous.at(level))
                ++level;
            if (level < groups) {
                // Footers are printed with the query on the previous row, so their fields show the
                // closing group's last row; the cursor then goes back to the current row.
                q->setRow(r - 1);
                m_script.rowMoved(q);
                printGroupFooters(bands, level);
                q->setRow(r);
                m_script.rowMoved(q);
            }
        }
        for (int g = level; g < groups; ++g) {
            // Starting group g resets the aggregates of g and of the groups inside it; report-wide
            // aggregates (group -1) are never reset here.
            for (Aggregate &a : m_aggregates)
                if (a.group >= g)
                    a.reset();
            const ReportBand *header = bands.groupHeaders.at(g);
            // A header with startNewPage breaks the page only after the first row, and only if the
            // page already holds bands, so no empty page is produced.
            if (header->startNewPage && r > 0 && m_pageHasBands) {
                endPage();
                startPage();
            }
            // keepTogether needs room for the header plus one master row; otherwise the header
            // moves to a new page with its first row.
            if (header->keepTogether && !fits(header->height + master.height)) {
                endPage();
                startPage();
            }
            printBand(header);
            // Line restarts at each header printed, so it counts rows within the innermost group,
            // while RowNo counts rows of the whole dataset.
            line = 0;
        }
        previous = values;
        m_script.setVariable(QStringLiteral("Line"), ++line);
        m_script.setVariable(QStringLiteral("RowNo"), r + 1);
        // Records the current row so that walk() can put the query back after a chart or cross-tab
        // runs through it.
        m_rows.insert(q, r);
        printBand(&master);
        // Aggregates take the row after its band is printed, so a master band showing one sees
        // only the rows before it. A handle below 0 adds 1 for each row.
        for (Aggregate &a : m_aggregates)
            a.add(a.handle >= 0 ? m_script.evaluate(a.handle) : QVariant(1));
    }
    // All levels close after the last row, with the query still on that row; an empty dataset
    // prints no group footers.
    if (rows > 0)
        printGroupFooters(bands, 0);
    // Dropped so that later walks of this query no longer restore a row.
    m_rows.remove(q);
}

void ReportEngine::printGroupFooters(const PageBands &bands, int from)
{
    const int groups = int(bands.groupHeaders.size());
    // Innermost level first. value() gives null for a level without a footer, and printBand
    // ignores it.
    for (int g = groups - 1; g >= from; --g)
        printBand(bands.groupFooters.value(groups - 1 - g));
}

void ReportEngine::startPage()
{
    PreparedPage page;
    page.size = QSizeF(m_page->width(), m_page->height());
    m_result.pages.append(page);
    // Page becomes the new page's 1-based number; TotalPages stays 0 until the second pass.
    setPageVariables(int(m_result.pages.size()), 0);
    m_y = m_page->topMargin;
    // Room for the page footer is kept free at the bottom.
    m_bottom = m_page->height() - m_page->bottomMargin - (m_bands->footer ? m_bands->footer->height : 0);
    m_pageHasBands = false;
    // The report title opens the first page, above the page header.
    printBand(std::exchange(m_pendingTitle, nullptr));
    printBand(m_bands->header);
    // Reset after the title and header, so a band too tall for the page is placed anyway instead
    // of breaking page after page.
    m_pageHasBands = false;
}

void ReportEngine::endPage()
{
    if (m_bands->footer) {
        // The footer sits at a fixed place at the page's bottom, whatever m_y is, and m_bottom
        // opens to the page edge so nothing breaks there.
        m_y = m_page->height() - m_page->bottomMargin - m_bands->footer->height;
        m_bottom = m_page->height();
        printBand(m_bands->footer);
    }
    const int index = int(m_result.pages.size()) - 1;
    // Called after the footer, so the callback sees the page complete except for deferred texts.
    if (onPage && !onPage(m_result.pages.at(index), index))
        throw ReportCancelled(ReportTexts::text(QStringLiteral("repcancelled")));
}

bool ReportEngine::fits(double height) const
{
    // 0.001 mm of slack for rounding, so a band ending exactly at the bottom still fits.
    return m_y + height <= m_bottom + 0.001;
}

void ReportEngine::printBand(const ReportBand *band)
{
    if (!band)
        return;
    // The script function gets an object with Name and Visible (true). Setting Visible false skips
    // the band and its child.
    if (!band->onBeforePrint.isEmpty()) {
        QJSValue arg = m_script.engine().newObject();
        arg.setProperty(QStringLiteral("Name"), band->name);
        arg.setProperty(QStringLiteral("Visible"), true);
        m_script.call(band->onBeforePrint, arg, band->name, band->line);
        if (!arg.property(QStringLiteral("Visible")).toBool())
            return;
    }
    QList<PreparedObject> placed;
    QList<const CompiledText *> texts;
    double height = band->height;
    for (const ReportObject &o : band->objects) {
        if (o.kind == ObjectKind::CrossTab) {
            const qsizetype first = placed.size();
            height = qMax(height, crossTab(o, placed));
            // Null entries keep `texts` aligned index for index with `placed`, since crossTab
            // appends several cells.
            texts.insert(first, placed.size() - first, nullptr);
            continue;
        }
        PreparedObject p{&o, o.rect, {}, {}, {}};
        const CompiledText *text = nullptr;
        if (hasText(o.kind)) {
            text = &m_compiled[&o];
            // Deferred texts stay empty in this pass and are filled in by prepare() once the total
            // is known.
            if (!text->deferred)
                p.text = expand(*text, &p.value);
            if (o.stretch && o.kind == ObjectKind::Text)
                p.rect.setHeight(qMax(o.rect.height(), measure(o, p.text)));
        }
        fill(o, p);
        height = qMax(height, p.rect.bottom());
        placed << p;
        texts << text;
    }
    const bool isPageBand = band->kind == BandKind::PageHeader || band->kind == BandKind::PageFooter;
    // Page bands never break. A break happens only when other bands are already on the page;
    // otherwise the band overflows.
    if (!isPageBand && !fits(height) && m_pageHasBands) {
        endPage();
        startPage();
    }
    PreparedPage &page = m_result.pages.last();
    for (int i = 0; i < placed.size(); ++i) {
        // Positions are set only after the break decision, so a band that moved lands at the top
        // of the new page, past the left margin.
        placed[i].rect.translate(m_page->leftMargin, m_y);
        if (texts.at(i) && texts.at(i)->deferred)
            m_deferred.append({int(m_result.pages.size()) - 1, int(page.objects.size()), texts.at(i)});
        page.objects.append(placed.at(i));
    }
    m_y += height;
    m_pageHasBands = true;
    // The child goes straight below and may itself break the page or name a child of its own.
    if (!band->child.isEmpty())
        printBand(m_bands->byName.value(band->child));
}

double ReportEngine::measure(const ReportObject &o, const QString &text) const
{
    // Measured at 300 dpi, the resolution of the PDF export, so the page and the file agree.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        // 11811 dots per metre is 300 dpi (300 / 0.0254).
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        return image;
    }();
    const QFontMetricsF fm(ReportFonts::font(o), &device);
    constexpr double dotsPerMm = 300 / 25.4;
    // Wrapped 1 mm narrower than the object and given 1 mm extra height. For example, a 50 mm wide
    // object wraps at 49 × 11.81 ≈ 579 dots, and its text height in mm is returned plus 1.
    const double width = (o.rect.width() - 1.0) * dotsPerMm;
    const QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e6), int(o.align) | Qt::TextWordWrap, text);
    return r.height() / dotsPerMm + 1.0;
}

} // namespace ovrep
