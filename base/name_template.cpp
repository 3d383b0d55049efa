/*
 * Turns a name template and a set of field values into a file name stem, and finds a name that is
 * not yet in use. Expanding and checking a template share one walker and one field lookup, so both
 * agree on which fields exist. Expansion first puts the whole name together and only then cleans,
 * trims and cuts it, so the template's own text obeys the same rules as the values. No state is
 * kept between calls.
 */
#include "base/name_template.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kLongestStem = 200;  // leaves room for "-NN.jpeg" within 255 bytes

// Bytes from 0x80 up pass, so multi-byte UTF-8 characters stay whole.
bool IsUnsafe(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
}

std::string Replaced(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (IsUnsafe(static_cast<unsigned char>(c))) c = '_';
  }
  return out;
}

std::string Trimmed(const std::string& text, const char* drop) {
  const size_t first = text.find_first_not_of(drop);
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(drop);
  return text.substr(first, last - first + 1);
}

// `value` in decimal, zero-padded to `width` digits (1 to 9).
std::string Digits(long value, int width) {
  // The width is only a minimum: 12345 at width 4 still prints all five digits.
  width = width < 1 ? 1 : width > 9 ? 9 : width;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*ld", width, value);
  return buffer;
}

// Names Windows keeps for devices, with or without an extension.
bool IsReservedOnWindows(const std::string& stem) {
  // Only the part before the first dot counts, so "nul.txt" is compared as "NUL".
  std::string base = stem.substr(0, stem.find('.'));
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 sequence.
std::string CutAt(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte dropped. If it is a continuation byte, the cut moves back to the
  // lead byte: a two-byte character at 199 and 200 with limit 200 gives end 199.
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The value of the field named `name` (the text between the braces); false
// when there is no such field.
bool FieldValue(const std::string& name, const NameFields& f, std::string* value) {
  if (name == "n") {
    *value = std::to_string(f.number);
  } else if (name.size() >= 3 && name.compare(0, 2, "n:") == 0) {
    const std::string width = name.substr(2);
    // Exactly one digit from 1 to 9 is accepted, so "n:", "n:0" and "n:12" count as unknown
    // fields.
    if (width.size() != 1 || width[0] < '1' || width[0] > '9') return false;
    *value = Digits(f.number, width[0] - '0');
  } else if (name == "date") {
    *value = Digits(f.year, 4) + "-" + Digits(f.month, 2) + "-" + Digits(f.day, 2);
  } else if (name == "time") {
    *value = Digits(f.hour, 2) + Digits(f.minute, 2) + Digits(f.second, 2);
  } else if (name == "w") {
    *value = std::to_string(f.width);
  } else if (name == "h") {
    *value = std::to_string(f.height);
  } else if (name == "b") {
    *value = std::to_string(f.bitsPerPixel);
  } else if (name == "port") {
    *value = SafeFileNamePart(f.port);
  } else {
    return false;
  }
  return true;
}

// Walks the template: text is passed to `text`, each field "{...}" to
// `field` with its name.
template <typename Text, typename Field>
void Walk(const std::string& nameTemplate, Text text, Field field) {
  size_t at = 0;
  while (at < nameTemplate.size()) {
    // The first '}' after a '{' ends the field, so "a{b{n}" yields the text "a" and the field
    // "b{n".
    const size_t open = nameTemplate.find('{', at);
    const size_t close = open == std::string::npos ? open : nameTemplate.find('}', open);
    if (close == std::string::npos) {
      text(nameTemplate.substr(at));
      return;
    }
    text(nameTemplate.substr(at, open - at));
    field(nameTemplate.substr(open + 1, close - open - 1));
    at = close + 1;
  }
}

}  // namespace

// Replacing comes first, so a '_' made from a leading slash is trimmed too.
std::string SafeFileNamePart(const std::string& text) { return Trimmed(Replaced(text), "._ "); }

std::string ExpandNameTemplate(const std::string& nameTemplate, const NameFields& fields) {
  std::string name;
  Walk(
      nameTemplate, [&](const std::string& text) { name += text; },
      [&](const std::string& field) {
        std::string value;
        // Inserted values are not walked again, so braces in a port name stay plain text.
        name += FieldValue(field, fields, &value) ? value : "{" + field + "}";
      });
  // The second trim is needed because the cut can leave a dot or blank at the end.
  name = Trimmed(CutAt(Trimmed(Replaced(name), ". "), kLongestStem), ". ");
  if (name.empty()) name = "trv";
  // Checked after trimming, which can itself expose a device name: " con." becomes "con", then
  // "_con".
  if (IsReservedOnWindows(name)) name = "_" + name;
  return name;
}

std::string UnknownNameField(const std::string& nameTemplate) {
  std::string unknown;
  // Whether a field is known depends on its name alone, so default values are enough here.
  const NameFields probe;
  Walk(
      nameTemplate, [](const std::string&) {},
      [&](const std::string& field) {
        std::string value;
        // The braces keep the result non-empty even for "{}", so an empty string can mean that no
        // unknown field was found.
        if (unknown.empty() && !FieldValue(field, probe, &value)) unknown = "{" + field + "}";
      });
  return unknown;
}

std::string FreeFileName(const std::string& stem, const std::string& extension,
                         const std::function<bool(const std::string& name)>& taken) {
  std::string name = stem + "." + extension;
  // There is no upper bound: the loop ends only when `taken` returns false.
  for (int n = 2; taken(name); ++n) name = stem + "-" + std::to_string(n) + "." + extension;
  return name;
}
