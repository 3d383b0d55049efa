#pragma once

// The words of the command line, the same in the program and every tool.

#include <string>
#include <vector>

// The words main() was started with, in UTF-8 on Windows and as the file
// system's bytes elsewhere. On Windows they come from the wide command line
// (UTF-16): argv holds it in the ANSI code page, which has no "ü" on a
// Japanese system and no "测" on a German one. A word that is no text there
// (a lone surrogate) becomes the single byte 0xFF, which is never UTF-8, so
// that whoever reads it reports it as a value it cannot use. When the system
// gives no wide command line with as many words as argv, argv's words are
// taken as they are.
std::vector<std::string> CommandLineWords(int argc, char** argv);
