#pragma once

#include <wx/scrolwin.h>
#include <wx/sizer.h>

class wxOutBarItem;

// A narrow vertical column of picture-and-label entries of which one is
// selected. A click on an unselected entry selects it and sends a
// choice-selected command event carrying the entry's window id to the bar's
// parent; Select() changes the selection from code without any event.
class wxOutBar : public wxScrolledWindow {
 public:
  // The size argument is ignored: the bar is always 120 DIP wide.
  wxOutBar(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize);

  // Appends an entry created with this bar as its parent; the new entry
  // becomes the selected one.
  void AddItem(wxOutBarItem* item);

  // Selects the first entry whose label equals `label` exactly. False when no
  // entry carries that label (the selection then stays as it was). Sends no
  // event.
  bool Select(const wxString& label);

  // The selected entry, or null before the first AddItem.
  wxOutBarItem* GetSelectedItem() const { return m_selected; }
  int GetItemCount() const { return m_count; }

  void OnChoice(wxCommandEvent& event);

 private:
  void SelectItem(wxOutBarItem* item);
  // Width and scroll steps in the pixels of the window's DPI.
  void FitToDpi();
  void OnDpiChanged(wxDPIChangedEvent& event);

  wxOutBarItem* m_selected = nullptr;  // not owned: a child window
  wxBoxSizer* m_sizer = nullptr;       // owned through SetSizer
  int m_count = 0;

  wxDECLARE_EVENT_TABLE();
};
