#include "settings/connection_page.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/vector.h>

#include "awx/awx_text_block.h"
#include "serial/network_port.h"
#include "serial/port_device.h"
#include "settings/serial_port_choice.h"

#include "resources/settings/connection_picture.xpm"
#include "resources/settings/connection_picture_1_5x.xpm"
#include "resources/settings/connection_picture_2x.xpm"

namespace {
constexpr int kDefaultPageWidth = 400;
}

ConnectionPage::ConnectionPage(wxWindow* parent, wxWindowID id,
                               const std::vector<wxString>& portCandidates, const wxPoint& pos,
                               const wxSize& size)
    : awxPage(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
  new SerialPortChoice(this, ID_CONN_PORT, portCandidates);
  const int hintWidth = size.x > 0 ? size.x : FromDIP(kDefaultPageWidth);
  new awxTextBlock(this, ID_CONN_HINT,
                   _("The TRV Print/Log Destination has to set as:\nComA: GRABIX and 115200 Baud!"),
                   wxDefaultPosition, wxSize(hintWidth, FromDIP(50)), 0, "textBlock");
  new awxTextBlock(this, ID_CONN_MODEL_HINT,
                   _("For using GRABIX with a TRV-S please read the hints in the online help!"),
                   wxDefaultPosition, FromDIP(wxSize(350, 50)), 0, "textBlock");
  ConnectionPageLayout(this, true, true);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AskNetworkPort(); }, ID_CONN_NETWORK);
}

bool ConnectionPage::AskNetworkPort() {
  auto* port = dynamic_cast<SerialPortChoice*>(FindWindow(ID_CONN_PORT));
  if (!port) return false;
  const wxString selected = port->GetSelectedPort();
  wxString name = IsNetworkPortName(selected.utf8_str()) ? selected : wxString("rfc2217://");
  for (;;) {
    wxTextEntryDialog ask(this,
                          _("The port of an instrument behind a serial device server:\n"
                            "rfc2217://HOST:PORT sets the line (the instrument's rate, 8N1, RTS/CTS) "
                            "through the server;\nsocket://HOST:PORT is bytes only, the line "
                            "is as the server is set up."),
                          _("Network port"), name);
    if (ask.ShowModal() != wxID_OK) return false;
    name = ask.GetValue().Strip(wxString::both);
    NetworkPortName parsed;
    if (wxNetworkPort::ParseName(name.utf8_str(), &parsed)) break;
    wxMessageBox(wxString::Format(_("\"%s\" is not a network port name: write "
                                    "rfc2217://HOST:PORT or socket://HOST:PORT."),
                                  name),
                 _("Network port"), wxOK | wxICON_WARNING | wxCENTRE, this);
  }
  port->SelectNetworkPort(name);
  if (wxSizer* row = port->GetContainingSizer())
    if (wxSizerItem* item = row->GetItem(port)) item->SetRatio(port->GetSize());
  Layout();
  return true;
}

bool ConnectionPage::SetSettings(const ConnectionSettings& settings) {
  auto* port = dynamic_cast<SerialPortChoice*>(FindWindow(ID_CONN_PORT));
  if (port) {
    if (IsThisEnabled()) {
      // A port the user chose that is missing (an adapter unplugged)
      // stays the choice, shown as missing, rather than being replaced by
      // another without a word. The built-in default leaves the selection
      // where the search put it.
      // A network port is not searched for: it is offered as it is.
      if (IsNetworkPortName(settings.portName.utf8_str()))
        port->SelectNetworkPort(settings.portName);
      else if (!port->SelectPort(settings.portName) && settings.portChosen &&
               !settings.portName.empty())
        port->SelectPort(port->AddMissingPort(settings.portName));
    } else {
      // The port is open, so the search could not find it: show just it.
      port->SetPorts(wxArrayString(1, &settings.portName));
      port->SetSelection(0);
    }
    // The row keeps the choice's shape as it was laid out: entries made
    // since may need it wider.
    if (wxSizer* row = port->GetContainingSizer())
      if (wxSizerItem* item = row->GetItem(port)) item->SetRatio(port->GetSize());
  }
  if (auto* model = wxDynamicCast(FindWindow(ID_CONN_MODEL), wxCheckBox))
    model->SetValue(settings.olderModel);
  if (auto* capture = wxDynamicCast(FindWindow(ID_CONN_CAPTURE), wxCheckBox))
    capture->SetValue(settings.rawCapture);
  if (auto* file = wxDynamicCast(FindWindow(ID_CONN_CAPTURE_FILE), wxFilePickerCtrl))
    file->SetPath(settings.rawCapturePath);
  if (auto* atStart = wxDynamicCast(FindWindow(ID_CONN_OPEN_AT_START), wxCheckBox))
    atStart->SetValue(settings.openAtStart);

  wxString why;
  if (!IsThisEnabled())
    why = _("The connection is open: close it to choose another port or model.");
  else if (port && port->GetCount() == 0)
    why = _("No free serial port was found. Plug in the adapter, or end the program that "
            "uses the port, then open this dialog again.");
  if (auto* note = wxDynamicCast(FindWindow(ID_CONN_NOTE), wxStaticText)) {
    note->SetLabel(why);
    note->Wrap(std::max(GetClientSize().x - FromDIP(10), FromDIP(200)));
    note->Show(!why.empty());
  }
  // The page takes the room its layout needs, the note included, and the
  // dialog around it grows with it: a page of fixed height would lay the
  // note out below its bottom edge.
  if (wxSizer* sizer = GetSizer()) {
    const wxSize need = sizer->GetMinSize();
    const wxSize have = GetSize();
    const wxSize size(std::max(need.x, have.x), std::max(need.y, have.y));
    if (size != have) {
      SetMinSize(size);
      SetSize(size);
    }
  }
  Layout();
  if (auto* dialog = dynamic_cast<awxPageDialog*>(wxGetTopLevelParent(this))) dialog->FitPageArea();
  return true;
}

bool ConnectionPage::GetSettings(ConnectionSettings& settings) {
  if (auto* port = dynamic_cast<SerialPortChoice*>(FindWindow(ID_CONN_PORT))) {
    settings.portName = port->GetSelectedPort();
    if (!settings.portName.empty()) settings.portChosen = true;
  }
  if (auto* model = wxDynamicCast(FindWindow(ID_CONN_MODEL), wxCheckBox))
    settings.olderModel = model->GetValue();
  if (auto* file = wxDynamicCast(FindWindow(ID_CONN_CAPTURE_FILE), wxFilePickerCtrl))
    settings.rawCapturePath = file->GetPath();
  if (auto* capture = wxDynamicCast(FindWindow(ID_CONN_CAPTURE), wxCheckBox))
    settings.rawCapture = capture->GetValue() && !settings.rawCapturePath.empty();
  if (auto* atStart = wxDynamicCast(FindWindow(ID_CONN_OPEN_AT_START), wxCheckBox))
    settings.openAtStart = atStart->GetValue();
  return true;
}

namespace {

// Pixels of the mask colour are transparent.
wxBitmap Masked(const char* const* xpm) {
  wxImage image(xpm);
  image.SetMaskColour(230, 231, 230);
  return wxBitmap(image);
}

}  // namespace

wxBitmap ConnectionPicture(int index) {
  if (index != 0) return wxNullBitmap;
  return Masked(connection_picture_xpm);
}

wxSizer* ConnectionPageLayout(wxWindow* page, bool callFit, bool setSizer) {
  // Expanding items carry no alignment in the same direction: the toolkit
  // rejects that combination, and expanding already fills the row.
  auto* main = new wxBoxSizer(wxVERTICAL);
  main->Add(page->FindWindow(ID_CONN_HINT), 0, wxEXPAND | wxALL, page->FromDIP(5));

  auto* modelRow = new wxBoxSizer(wxHORIZONTAL);
  main->Add(modelRow, 0, wxEXPAND | wxALL, page->FromDIP(5));
  // The picture in the size the page's DPI asks for.
  wxVector<wxBitmap> sizes;
  sizes.push_back(ConnectionPicture(0));
  sizes.push_back(Masked(connection_picture_1_5x_xpm));
  sizes.push_back(Masked(connection_picture_2x_xpm));
  auto* picture =
      new wxStaticBitmap(page, ID_CONN_PICTURE, wxBitmapBundle::FromBitmaps(sizes));
  modelRow->Add(picture, 0, wxALIGN_CENTER | wxALL, 0);
  modelRow->Add(page->FindWindow(ID_CONN_MODEL_HINT), 0, wxALIGN_CENTER | wxLEFT, page->FromDIP(5));

  auto* portRow = new wxBoxSizer(wxHORIZONTAL);
  main->Add(portRow, 0, wxEXPAND | wxALL, page->FromDIP(5));
  auto* label = new wxStaticText(page, ID_CONN_PORT_LABEL, _("Serial Port"));
  portRow->Add(label, 0, wxALIGN_CENTER | wxALL, page->FromDIP(5));
  portRow->Add(page->FindWindow(ID_CONN_PORT), 0, wxSHAPED | wxALIGN_CENTER | wxALL, 0);
  portRow->Add(page->FromDIP(20), page->FromDIP(20), 0, wxEXPAND | wxALL, page->FromDIP(5));
  auto* model = new wxCheckBox(page, ID_CONN_MODEL, _("TRV-S"), wxDefaultPosition,
                               page->FromDIP(wxSize(80, wxDefaultCoord)));
  model->SetToolTip(_("Enable this, if you use a TRV-S"));
  portRow->Add(model, 1, wxEXPAND | wxALL, 0);
  // A port behind a serial device server is typed, not searched for.
  auto* network = new wxButton(page, ID_CONN_NETWORK, _("Network port..."));
  network->SetToolTip(_("An instrument behind a serial device server: rfc2217://HOST:PORT or "
                        "socket://HOST:PORT"));
  main->Add(network, 0, wxLEFT | wxRIGHT, page->FromDIP(10));

  // Raw capture: every byte received, appended to a file.
  auto* captureRow = new wxBoxSizer(wxHORIZONTAL);
  main->Add(captureRow, 0, wxEXPAND | wxLEFT | wxRIGHT, page->FromDIP(5));
  auto* capture = new wxCheckBox(page, ID_CONN_CAPTURE, _("Save every received byte in:"));
  capture->SetToolTip(_("The file can be turned into pictures again later (trvdecode)."));
  captureRow->Add(capture, 0, wxALIGN_CENTER_VERTICAL | wxALL, page->FromDIP(5));
  auto* file = new wxFilePickerCtrl(page, ID_CONN_CAPTURE_FILE, wxEmptyString,
                                    _("Raw capture file"), _("All files (*)|*"),
                                    wxDefaultPosition, wxDefaultSize,
                                    wxFLP_SAVE | wxFLP_USE_TEXTCTRL);
  captureRow->Add(file, 1, wxALIGN_CENTER_VERTICAL | wxALL, 0);

  // For a desktop entry or a PC that runs unattended.
  auto* atStart = new wxCheckBox(page, ID_CONN_OPEN_AT_START,
                                 _("Open the connection when the program starts"));
  atStart->SetToolTip(_("A device that is not there then is waited for, as after an unplug."));
  main->Add(atStart, 0, wxALL, page->FromDIP(10));

  // Empty and hidden unless the page cannot be used as it is.
  auto* note = new wxStaticText(page, ID_CONN_NOTE, wxEmptyString);
  note->Hide();
  main->Add(note, 0, wxEXPAND | wxALL, page->FromDIP(5));

  if (setSizer) {
    page->SetAutoLayout(true);
    page->SetSizer(main);
    if (callFit) {
      main->Fit(page);
      main->SetSizeHints(page);
    }
  }
  return main;
}
