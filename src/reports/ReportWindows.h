#pragma once

class TfrmReportDesigner;
class TovReport;

// Gives the desk's report manager its windows: the preview, the designer, the report selection, the
// save dialog and the folder picker of report scripts.
void InstallReportWindows(TovReport &manager);
// The designer's commands served by the manager: save and open on the server, new from a template,
// preview.
void ConnectDesigner(TfrmReportDesigner &designer, TovReport &manager);
