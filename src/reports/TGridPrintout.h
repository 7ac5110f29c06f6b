// The list grid as it is shown, as a printable document: the visible columns in screen order with
// their captions on every page, the group rows and the groups' footer rows.
#pragma once

#include <memory>
#include <QString>

class QPrinter;
class QTextDocument;
class TovDBGrid;

class TGridPrintout
{
public:
    static std::unique_ptr<QTextDocument> Document(const TovDBGrid &grid, const QString &title);
    // Lays the document out on the printer's pages inside margins of `marginMm` and prints it.
    static void Print(QTextDocument &document, QPrinter &printer, double marginMm);
};
