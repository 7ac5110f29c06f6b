// The report's questions before preparation.
#include "TfReportVariables.h"

#include "reports/engine/ReportDocument.h"
#include "text/TextLoading.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace
{
bool isQuestion(const ovrep::ReportVariable &v)
{
    // Only variables outside any category are asked.
    return v.category.isEmpty();
}

bool isDate(const ovrep::ReportVariable &v)
{
    // A date box is used when the editor is "Date" in any letter case, or when the value already
    // holds a QDate.
    return v.editor.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0 ||
           v.value.typeId() == QMetaType::QDate;
}

QDate startDate(const ovrep::ReportVariable &v)
{
    // Takes a QDate value, or a string in ISO form. Otherwise it uses today plus defaultDays, so
    // defaultDays = -1 gives yesterday.
    const QDate given = v.value.typeId() == QMetaType::QDate
                            ? v.value.toDate()
                            : QDate::fromString(v.value.toString(), Qt::ISODate);
    return given.isValid() ? given : QDate::currentDate().addDays(v.defaultDays);
}
} // namespace

// Builds one row per question, in the report's order. Each editor's object name is the variable's
// name, which accept() uses to find the variable again.
TfReportVariables::TfReportVariables(ovrep::ReportDocument &report, QWidget *parent)
    : QDialog(parent), FReport(report)
{
    setObjectName(QStringLiteral("TfReportVariables"));
    setWindowTitle(report.definition().name.isEmpty() ? TextByKey(QStringLiteral("repvariables"))
                                                      : report.definition().name);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    for (const ovrep::ReportVariable &v : report.definition().variables) {
        if (!isQuestion(v))
            continue;
        QWidget *editor;
        if (isDate(v)) {
            auto *date = new QDateEdit(startDate(v), this);
            date->setCalendarPopup(true);
            date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            editor = date;
        } else {
            editor = new QLineEdit(v.value.toString(), this);
        }
        editor->setObjectName(v.name);
        editor->setMinimumWidth(160);
        // The label is the caption, or the name when there is no caption, followed by a colon.
        form->addRow((v.caption.isEmpty() ? v.name : v.caption) + u':', editor);
        FEditors << editor;
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TfReportVariables::HasQuestions(const ovrep::ReportDocument &report)
{
    const auto &vars = report.definition().variables;
    return std::any_of(vars.cbegin(), vars.cend(), isQuestion);
}

// Writes each answer back by name and skips editors whose variable is no longer found. A date goes
// back as a QDate if the variable held one, and otherwise as an ISO string, so the variable keeps
// its type.
void TfReportVariables::accept()
{
    ovrep::ReportDefinition &d = FReport.definition();
    for (QWidget *editor : std::as_const(FEditors)) {
        const ovrep::ReportVariable *v = d.findVariable(editor->objectName());
        if (!v)
            continue;
        QVariant answer;
        if (auto *date = qobject_cast<QDateEdit *>(editor))
            answer = v->value.typeId() == QMetaType::QDate ? QVariant(date->date())
                                                           : QVariant(date->date().toString(Qt::ISODate));
        else
            answer = qobject_cast<QLineEdit *>(editor)->text();
        d.setVariable(v->name, answer);
    }
    QDialog::accept();
}

// Returns true without showing anything when there is nothing to ask. Otherwise it returns true
// only when the user pressed OK.
bool TfReportVariables::Ask(ovrep::ReportDocument &report, QWidget *parent)
{
    if (!HasQuestions(report))
        return true;
    TfReportVariables dialog(report, parent);
    return dialog.exec() == QDialog::Accepted;
}
