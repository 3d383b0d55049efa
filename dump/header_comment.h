#pragma once

#include <string>

// The text a picture file keeps of its dump's header (a PNG "Comment"): the
// header text without the white space around it (space, tab, LF, VT, FF and
// CR, the toolkit's trimming of a string), the lines inside as they came.
// Empty when the header holds nothing else; other bytes, UTF-8 ones included,
// are kept.
std::string HeaderComment(const std::string& headerText);
