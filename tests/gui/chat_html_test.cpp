// The stand-in window renders chat text as HTML: font tags with a checked
// colour or face are kept, everything else is shown as text.
#include "qt/standin/chat_html.h"

#include <gtest/gtest.h>

namespace rovanta {
namespace {

// Holds the chat renderer to exact HTML: a table pairs raw text with the rendering expected of
// ChatTextToHtml, and two direct checks cover ChatLineToHtml, which wraps a line in a div.
struct Case {
  const char* text;
  const char* html;
};

TEST(ChatHtml, KeepsOnlyCheckedFontTags) {
  // A kept tag gets lower-case names and double-quoted values, and is closed if the text leaves it
  // open; one bad attribute escapes the whole tag.
  const Case cases[] = {
      {"plain", "plain"},
      {"<font color=#000000>hi", "<font color=\"#000000\">hi</font>"},
      {"<FONT Face=tahoma>x</font>y", "<font face=\"tahoma\">x</font>y"},
      {"<font color=\"red\" face='Times New Roman'>a",
       "<font color=\"red\" face=\"Times New Roman\">a</font>"},
      {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
      {"<font color=red onclick=x>a", "&lt;font color=red onclick=x&gt;a"},
      {"<font color=\"><script>\">", "&lt;font color=&quot;&gt;&lt;script&gt;&quot;&gt;"},
      {"<font color=#12345g>a", "&lt;font color=#12345g&gt;a"},
      {"get it < a href=http://x/>here</a>", "get it &lt; a href=http://x/&gt;here&lt;/a&gt;"},
      {"</font>stray", "&lt;/font&gt;stray"},
      {"a < b & c", "a &lt; b &amp; c"},
      {"<font face=tahoma>¯`·._.·´¯`· loaded", "<font face=\"tahoma\">¯`·._.·´¯`· loaded</font>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChatTextToHtml(c.text), c.html) << c.text;
}

TEST(ChatHtml, LineShowsTheSpeakerInBold) {
  // The colon before the tab stays in the bold part; the tab becomes two non-breaking spaces.
  EXPECT_EQ(ChatLineToHtml("Ann <3:\thello"), "<div><b>Ann &lt;3:</b>&nbsp;&nbsp;hello</div>");
  EXPECT_EQ(ChatLineToHtml("no separator"), "<div>no separator</div>");
}

}  // namespace
}  // namespace rovanta
