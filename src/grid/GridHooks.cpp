/*
 * Fills the hook table returned by TovDBGrid::Hooks(), so a grid opens its layout dialog through
 * TovGridSetting and creates, imports, exports and drops onto floating panels through TovDropBox.
 */
#include "GridHooks.h"

#include "ovDbGrid.h"
#include "TovDropBox.h"
#include "TovGridSetting.h"

void InstallGridHooks()
{
    TovDBGrid::THooks &hooks = TovDBGrid::Hooks();
    hooks.editUserSetting = &TovGridSetting::Edit;
    hooks.createFloatPanel = [](TovDBGrid &grid) { TovDropBox::CreateFor(grid)->show(); };
    hooks.importFloatPanels = &TovDropBox::ImportPanels;
    hooks.exportFloatPanels = &TovDropBox::ExportPanels;
    hooks.dropColumn = &TovDropBox::DropOnPanels;
}
