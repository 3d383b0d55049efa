#pragma once

#include <wx/string.h>

// Makes `folder` and every folder above it that is missing. Empty when the
// folder is there afterwards; otherwise why it is not, in the user's words
// (the folder named, the system's reason given).
wxString MakeFolder(const wxString& folder);
