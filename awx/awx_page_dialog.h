#pragma once

#include <wx/bmpbndl.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

class wxOutBar;

// Optional buttons of an awxPageDialog (OK and Cancel are always there).
enum {
  awxDLG_APPLY = 1,  // Apply button, wxID_APPLY
  awxDLG_HELP = 2,   // Help button, wxID_HELP
};

// A page of an awxPageDialog. The dialog forwards its Apply and Help buttons
// to the page shown; by default a page ignores both.
class awxPage : public wxPanel {
 public:
  using wxPanel::wxPanel;

  virtual void OnApply(wxCommandEvent&) {}
  virtual void OnHelp(wxCommandEvent&) {}
};

// Modal dialog whose pages are picked from an icon bar on the left; a
// headline above the page area names the page shown.
class awxPageDialog : public wxDialog {
 public:
  static constexpr int kMaxPages = 16;
  // The icon-bar entry of page i has the window id kFirstPageId + i.
  static constexpr int kFirstPageId = 6000;

  // `pageSize` is the size of the page area; the dialog takes the minimum
  // size of its layout. `buttons` combines awxDLG_APPLY and awxDLG_HELP.
  awxPageDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxSize& pageSize,
                int buttons = 0);
  ~awxPageDialog() override;

  // Adds a page with its icon-bar picture (48 x 48 DIP) and label. `page`
  // must be a child of GetPageParent(). `headline` null means the label is
  // the headline. False (and nothing changed) when the dialog holds
  // kMaxPages pages already.
  bool AddPage(const wxBitmapBundle& picture, const wxString& label, wxWindow* page,
               const wxString* headline = nullptr);
  // Shows the page whose icon-bar label equals `label`; nothing changes when
  // no page has that label.
  void SelectPage(const wxString& label);
  // Shows page `index` alone and its headline.
  void ShowPage(int index);
  // Makes the page area as large as the largest page (and never smaller
  // than the page size), and the dialog as large as its layout then needs.
  // A page that grows after it was added (a note shown, a control more)
  // calls it.
  void FitPageArea();

  wxWindow* GetPageParent() const { return m_pageArea; }
  int GetPageCount() const { return m_pageCount; }
  // The page window, or null for an index outside 0 .. count-1.
  wxWindow* GetPage(int index) const;
  int GetCurrentPage() const { return m_currentPage; }
  wxStaticText* GetHeadlineControl() const { return m_headline; }
  wxOutBar* GetOutBar() const { return m_outBar; }

  void OnApply(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnPageChoice(wxCommandEvent& event);
  // Return presses OK.
  void OnCharHook(wxKeyEvent& event);

 private:
  wxBoxSizer* m_rightColumn = nullptr;
  wxSize m_pageSize;
  wxPanel* m_pageArea = nullptr;
  wxWindow* m_pages[kMaxPages] = {};
  wxStaticText* m_headline = nullptr;
  wxString m_headlines[kMaxPages];
  wxOutBar* m_outBar = nullptr;
  int m_pageCount = 0;
  int m_currentPage = 0;

  wxDECLARE_EVENT_TABLE();
};
