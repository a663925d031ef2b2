#include "tools/pinwall/wall_html.h"

#include <string_view>

#include "tools/pinwall/wall_text.h"

namespace pinwall {

namespace {

constexpr std::string_view kPageStart =
    "<!DOCTYPE html>\n"
    "<html lang=\"zh-CN\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>留言板</title>\n"
    "<style>\n"
    "body { max-width: 46em; margin: 1em auto; padding: 0 1em; font-family: sans-serif; }\n"
    "article { border-top: 1px solid #999; padding: 0.5em 0; }\n"
    "h2 { font-size: 1em; margin: 0; }\n"
    ".stamp { font-weight: normal; color: #555; margin-left: 1em; }\n"
    "pre { margin: 0.5em 0 0; white-space: pre-wrap; overflow-wrap: anywhere; }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<h1>留言板</h1>\n";
constexpr std::string_view kPageEnd = "</body>\n</html>\n";

// A field's text as a reader is to see it, safe inside an element or an attribute.
std::string HtmlText(std::string_view bytes) {
  std::string html;
  for (char c : DisplayText(bytes)) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default:
        html += c;
    }
  }
  return html;
}

// The newline after <pre> is the markup's own, which a browser drops: an empty first line
// stays.
std::string EntryHtml(const wall::WallEntry& entry) {
  std::string html = "<article>\n<h2><span class=\"name\">" + HtmlText(entry.name) +
                     "</span> <span class=\"stamp\">" + HtmlText(entry.date) + " " +
                     HtmlText(entry.time) + "</span></h2>\n<pre>\n";
  for (int line = 0; line < wall::kLineCount; ++line)
    html += HtmlText(entry.lines[line]) + (line + 1 < wall::kLineCount ? "\n" : "");
  return html + "</pre>\n</article>\n";
}

}  // namespace

std::string WallToHtml(const std::vector<wall::WallEntry>& entries) {
  std::string page(kPageStart);
  for (const wall::WallEntry& entry : entries) page += EntryHtml(entry);
  return page + std::string(kPageEnd);
}

}  // namespace pinwall
