#pragma once

// Command ids of the main frame. The numbers are fixed: menus, the toolbar and
// the image windows all send them.
enum CommandId {
  ID_EXIT = 6000,
  ID_OPEN_PORT = 6001,
  ID_CLOSE_PORT = 6002,
  ID_TOGGLE_PORT = 6003,
  ID_SAVE_AS = 6006,
  ID_COPY = 6007,
  ID_CUT = 6008,
  ID_CANCEL_RECEIVE = 6009,
  ID_NEXT_WINDOW = 6012,
  ID_PREVIOUS_WINDOW = 6013,
  ID_PREFERENCES = 6014,
  ID_ABOUT = 6015,
  ID_HELP = 6016,
  ID_RECEIVE_TICK = 6017,
  ID_CLOSE_WINDOW = 6018,
  // Pictures for documents: zoom, printable colours, capture files, printing.
  ID_ZOOM_IN = 6160,
  ID_ZOOM_OUT = 6161,
  ID_ZOOM_ACTUAL_SIZE = 6162,
  ID_ZOOM_FIT = 6163,
  ID_PRINTABLE_COLOURS = 6164,
  ID_OPEN_CAPTURE = 6165,
  ID_PRINT = 6166,
  ID_PRINT_PREVIEW = 6167,
  // Sent by a picture window that came in front or changed its zoom.
  ID_PICTURE_VIEW_CHANGED = 6168,
  ID_SAVE_ALL = 6040,
  // Closes every picture window that is saved, without a question.
  ID_CLOSE_ALL_SAVED = 6169,
  // The Window menu's entries for the open pictures, one id per entry.
  ID_WINDOW_FIRST = 6200,
  ID_WINDOW_LAST = 6299,
};
