#pragma once

class awxToolbar;

// Fills the main window's toolbar: Quit | connection plug (toggle) | Save as,
// Cut, Copy | Settings, with gradient background, tool tips and, when
// `withLabels` is set, text labels under the images. The buttons send the
// main frame's command ids (app/command_ids.h) as menu commands; the plug
// can be found by ID_TOGGLE_PORT.
void CreateMainToolbar(awxToolbar* toolbar, bool withLabels);
