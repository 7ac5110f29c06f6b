// The report manager's holder of designer defaults and data components.
#include "TfrmovReport.h"

#include "TfrxOVComponents.h"

TfrmovReport::TfrmovReport(QObject *parent) : QObject(parent), OVComponents(new TfrxOVComponents(this)) {}
