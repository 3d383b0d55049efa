/*
 * Cuts a header text down to the span between its first and last characters that are not white
 * space.
 */
#include "dump/header_comment.h"

namespace {

constexpr char kWhiteSpace[] = " \t\n\v\f\r";

}  // namespace

std::string HeaderComment(const std::string& headerText) {
  const std::string::size_type first = headerText.find_first_not_of(kWhiteSpace);
  if (first == std::string::npos) return std::string();
  // Cannot be npos, since the search above found a character.
  const std::string::size_type last = headerText.find_last_not_of(kWhiteSpace);
  // Both ends are inclusive: "\nx=8\n" gives 1 and 3, so 3 characters.
  return headerText.substr(first, last - first + 1);
}
