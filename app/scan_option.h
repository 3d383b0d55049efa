#pragma once

// Single-letter command-line options in the style of getopt(3), with three
// differences that start-up relies on: the words are never permuted (scanning
// ends at the first word that is not an option), an unknown letter is reported
// with this scanner's own message, and an option that wants an argument but is
// the last word is returned with no argument instead of as an error.
//
// Plain C++: no toolkit, so it can be checked on its own.

#include <cstdint>

// Argument of the option just returned: the rest of its word ("-l2") or the
// following word ("-l 2"); null for options without one, and for an option
// that wants one but was the last word.
extern char* optionArgument;
// Index of the next word to examine; 0 is taken as 1 (word 0 is the program
// path). After the end of the options it stays on the first word that is not
// an option.
extern int32_t nextWord;
// The letter of the option just returned, also when '?' was returned for
// it; 0 at the end of the options.
extern char optionLetter;
// Next letter inside the current word, for clusters such as "-cd"; null
// between words.
extern const char* clusterPos;

// Returns the next option letter, '?' for a letter that `options` does not
// list (after writing "<word 0>: unknown option -<letter>" to standard error),
// or -1 at the end of the options: at the first word that does not begin with
// '-', at a lone "-", or after "--". In `options` a letter followed by ':'
// takes an argument. The state above is process-wide: one scan per run,
// from the first word until -1.
int ScanOption(int argc, char* const argv[], const char* options);
