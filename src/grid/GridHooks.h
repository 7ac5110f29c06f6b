#pragma once

// Plugs the layout dialog and the drop panels into every list grid (TovDBGrid::Hooks); the program
// calls it once at start-up, tests that need them as well.
void InstallGridHooks();
