// A failure of loading, preparing or exporting a report: names the object and the file line.
#pragma once

#include "net/OvError.h"

namespace ovrep
{

class ReportError : public ovnet::OvError
{
public:
    using OvError::OvError;
    // "<what>: <object>, <line word> N: <detail>"; whatKey is a text key of ReportTexts.
    static ReportError at(const QString &whatKey, const QString &object, int line, const QString &detail);
};

// The user stopped the preparation; the pages laid out so far are dropped.
class ReportCancelled : public ReportError
{
public:
    using ReportError::ReportError;
};

} // namespace ovrep
