// The stand-in client's chat pane as HTML for a rich-text view. Chat text is
// untrusted: everything is escaped except font tags with a colour or a face,
// which are rebuilt from their checked values and closed at the end of a line.
#pragma once

#include <string>
#include <string_view>

namespace rovanta {

std::string ChatTextToHtml(std::string_view text);

// One line of the pane, NAME + ":" + tab + TEXT (without its CR LF), as one
// paragraph with the name in bold.
std::string ChatLineToHtml(std::string_view line);

}  // namespace rovanta
