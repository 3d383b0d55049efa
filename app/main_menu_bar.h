#pragma once

class wxMenuBar;

// The main frame's menus, every item sending its command id
// (app/command_ids.h), with the program's keys.
wxMenuBar* CreateMainMenuBar();
