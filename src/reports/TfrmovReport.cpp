// The report manager's holder window.
#include "TfrmovReport.h"

#include "TfrxOVComponents.h"

TfrmovReport::TfrmovReport(QWidget *parent) : QWidget(parent), OVComponents(new TfrxOVComponents(this))
{
    setVisible(false);
}
