/*
 * Turns chat text into HTML in one pass from left to right. Plain stretches go through Escape.
 * Each stretch from a '<' to the next '>' is either rebuilt as a font tag, taken as the close of
 * one, or escaped whole. A count of open tags keeps the output balanced, and ChatLineToHtml splits
 * the name off before the rest takes that path.
 */
#include "qt/standin/chat_html.h"

#include <cctype>
#include <optional>

namespace rovanta {

namespace {

void Escape(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The cast matters: std::tolower is undefined for a negative value, which a plain char above 127
// can be.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Only s is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(s[i]) != prefix[i]) return false;
  return true;
}

// Accepts '#' with 3 or 6 hex digits ("#f00" has size 4), or a word of letters. An empty value
// fails, which lets SafeFontTag use an empty string for "not given".
bool ValidColour(std::string_view v) {
  if (v.empty() || v.size() > 20) return false;
  if (v[0] == '#') {
    if (v.size() != 4 && v.size() != 7) return false;
    for (char c : v.substr(1))
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
  }
  for (char c : v)
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  return true;
}

bool ValidFace(std::string_view v) {
  if (v.empty() || v.size() > 40) return false;
  for (char c : v)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '-' && c != '_')
      return false;
  return true;
}

// Rebuilds "<font color=X face=Y>" (inner text without the angle brackets),
// or gives nothing when the tag is anything else.
std::optional<std::string> SafeFontTag(std::string_view tag) {
  // A blank must follow the word, so a bare "font" and "fontx" are both refused.
  if (!StartsWithNoCase(tag, "font") || tag.size() < 5 || !IsSpace(tag[4])) return std::nullopt;
  std::string_view rest = tag.substr(4);
  std::string colour, face;
  bool any = false;
  while (true) {
    while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) break;
    std::size_t eq = rest.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string name;
    for (char c : rest.substr(0, eq)) {
      if (IsSpace(c)) continue;
      name += Lower(c);
    }
    rest.remove_prefix(eq + 1);
    while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
    std::string_view value;
    // For "Arial" in quotes, end is 6: the value is the 5 characters between, and 7 are consumed.
    if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
      const char quote = rest.front();
      const std::size_t end = rest.find(quote, 1);
      if (end == std::string_view::npos) return std::nullopt;
      value = rest.substr(1, end - 1);
      rest.remove_prefix(end + 1);
    } else {
      std::size_t end = 0;
      while (end < rest.size() && !IsSpace(rest[end])) ++end;
      value = rest.substr(0, end);
      rest.remove_prefix(end);
    }
    // One unknown name or bad value refuses the whole tag, which the caller then shows as text. A
    // repeated attribute keeps its last value.
    if (name == "color" && ValidColour(value)) colour = value;
    else if (name == "face" && ValidFace(value)) face = value;
    else return std::nullopt;
    any = true;
  }
  if (!any) return std::nullopt;
  std::string out = "<font";
  if (!colour.empty()) out += " color=\"" + colour + "\"";
  if (!face.empty()) out += " face=\"" + face + "\"";
  return out + ">";
}

bool IsFontClose(std::string_view tag) {
  if (tag.empty() || tag[0] != '/') return false;
  tag.remove_prefix(1);
  while (!tag.empty() && IsSpace(tag.back())) tag.remove_suffix(1);
  return tag.size() == 4 && StartsWithNoCase(tag, "font");
}

}  // namespace

std::string ChatTextToHtml(std::string_view text) {
  std::string out;
  int open = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t lt = text.find('<', i);
    if (lt == std::string_view::npos) {
      Escape(out, text.substr(i));
      break;
    }
    Escape(out, text.substr(i, lt - i));
    const std::size_t gt = text.find('>', lt + 1);
    const std::size_t next_lt = text.find('<', lt + 1);
    // This '<' starts no tag, so it alone is escaped and the scan resumes just after it. In "a < b
    // <font color=red>" the second '<' is thus still found.
    if (gt == std::string_view::npos || next_lt < gt) {
      Escape(out, "<");
      i = lt + 1;
      continue;
    }
    const std::string_view tag = text.substr(lt + 1, gt - lt - 1);
    if (auto font = SafeFontTag(tag)) {
      out += *font;
      ++open;
    } else if (IsFontClose(tag) && open > 0) {
      out += "</font>";
      --open;
    } else {
      Escape(out, text.substr(lt, gt - lt + 1));
    }
    i = gt + 1;
  }
  while (open-- > 0) out += "</font>";
  return out;
}

// Splits at the first colon and tab; later ones stay in the text. The name is only escaped, so a
// font tag in it shows as typed.
std::string ChatLineToHtml(std::string_view line) {
  std::string out = "<div>";
  const std::size_t sep = line.find(":\t");
  if (sep == std::string_view::npos) {
    out += ChatTextToHtml(line);
  } else {
    out += "<b>";
    Escape(out, line.substr(0, sep));
    out += ":</b>&nbsp;&nbsp;";
    out += ChatTextToHtml(line.substr(sep + 2));
  }
  return out + "</div>";
}

}  // namespace rovanta
