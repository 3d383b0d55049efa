// The toolkit's HTML help viewer translates its labels, tool tips and
// messages at run time through every loaded catalog. Running them through
// _() here puts them into the program's own catalog "grabix", so the help
// window follows the program's language even where the toolkit's own
// catalog for that language is missing. The lookup runs during static
// initialisation, before any catalog is loaded, and so returns the texts
// unchanged.

#include <wx/intl.h>

#include "app/screen_dump_app.h"

const wxString g_helpViewerTexts[kHelpViewerTextCount] = {
    _("Show/hide navigation panel"),
    _("Go back"),
    _("Go forward"),
    _("Go one level up in document hierarchy"),
    _("Previous page"),
    _("Next page"),
    _("Print this page"),
    _("Display options dialog"),
    _("Contents"),
    _("Search"),
    _("Case sensitive"),
    _("Whole words only"),
    _("Search contents of help book(s) for all occurences of the text you typed above"),
    _("Find"),
    _("Show all"),
    _("Display all index items that contain given substring. Search is case insensitive."),
    _("Show all items in index"),
    _("Search in all books"),
    _("Add current page to bookmarks"),
    _("Remove current page from bookmarks"),
    _("(bookmarks)"),
    _("Help"),
    _("Searching..."),
    _("No matching page found yet"),
    _("Found %i matches"),
    _("(Help)"),
    _("%i of %i"),
    _("(bookmarks)"),
    _("Help Browser Options"),
    _("Normal font:"),
    _("Fixed font:"),
    _("Font size:"),
    _("Preview:"),
    _("Help Printing"),
    _("Cannot print empty page."),
};
