#pragma once

class TovReport;

// Gives the desk's report manager its windows: the preview, the designer, the report selection, the
// save dialog and the folder picker of report scripts.
void InstallReportWindows(TovReport &manager);
