#!/usr/bin/env python3
"""Every reading of a URL's parts outside the one reader, against the short list of places allowed one.

A URL's scheme, user, host, port, path and query come from talvik/net/NetUrl (libcurl's own URL parser, the
one a transfer reads the URL with), through RequestText::url: a part read by hand (text.find("://"), a
compare with "http://", url.find(':'), url.rfind('@')) can name another host than the one the connection goes
to. Two forms are found: a string search or comparison with a literal that holds "//" or a scheme and its colon
("http:", "wss:"), and a search, cut or comparison on a value whose name says it is a URL (url, uri, location,
href, and getUrl() and the like). Each other one fails this scan unless the list below names its file and how
many there are, with the reason; a new one is found wherever it is added, a listed file's included.

--self-test plants readings in a scratch tree and checks that the scan finds every one.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import counted_scan  # noqa: E402
from one_writer_scan import masked, run, strip  # noqa: E402

# The reader itself.
OWNERS = ("talvik/net/NetUrl.cpp",)

# path: (count, why)
LISTED = {
    "talvik/scripting/js-bindings/manual/network/MinXmlHttpRequest.cpp": (
        1, "the \".json\" ending of the URL as given selects the JSON response kind; it names no host"),
    "extensions/assets-manager/Manifest.cpp": (
        2, "the local manifest's file path (named a URL) gives its folder; nothing connects with it"),
    "talvik/runtime/Properties.cpp": (
        3, "a properties file's path and its \"#\" namespace path; no network URL"),
    "publisher/channel/PublisherTransport.cpp": (
        2, "the publisher's own rule before its transfer (https, or plain http to 127.0.0.1, localhost or [::1] "
           "when the setting allows it): any authority holding \"@\" is refused, so no user part or backslash "
           "can move the host it looks at"),
    "publisher/channel/AppPayProvider.cpp": (
        2, "the query of a payment result URL the system opened in the game; names no host"),
    "publisher/channel/ZVNZavNetTool.cpp": (
        1, "joins a form to a URL with \"?\" or \"&\"; writes a URL, reads no part"),
    "publisher/channel/URLEncode.cpp": (
        1, "tells a URL from other text before encoding it; reads no part"),
    "publisher/channel/screens/DorvexSDK.cpp": (
        4, "routes a link opened in the game by its scheme and host; it opens no connection"),
    "publisher/channel/screens/ServerURLOpener.cpp": (
        1, "an http or https link handed to the system's opener, another program; no connection of the engine's"),
    "talvik/device/linux/URLOpener.cpp": (
        1, "a URL handed to the system's opener must have a scheme; the engine opens no connection"),
    "talvik/widgets/RichText.cpp": (
        1, "a rich text's link opens in the system's opener only for http and https; no connection of the engine's"),
    "talvik/device/linux/views/UIWebView.cpp": (
        3, "which addresses a web view loads, before another program loads them; no connection of the engine's"),
}

SEARCH = r"(?:find|rfind|find_first_of|find_last_of|find_first_not_of|find_last_not_of|compare|starts_with|" \
         r"ends_with|substr|strncmp|strncasecmp|strcmp|strcasecmp|strstr|strcasestr|strchr|strrchr|memchr)"
# A search or comparison whose literal is a URL's separator or a scheme: "://", "//", "http:", "ws://".
LITERAL = re.compile(SEARCH + r"\s*\((?:[^;{}()]|\([^;{}()]*\))*?\"(?:[^\"\\\n]|\\.)*(?://|\b(?:https?|wss?|file|ftp):)")
# A search, cut or comparison on a value named as a URL: url.find(':'), _uri.substr(...), getUrl().rfind('@').
NAMED = re.compile(r"\b\w*(?:[uU]rl|URL|[uU]ri|URI|[lL]ocation|[hH]ref)\w*\s*(?:\(\s*\))?\s*(?:\.|->)\s*" + SEARCH +
                   r"\s*\(")
# A helper of one's own given a scheme alone, hasScheme("https://"): a prefix test by another name.
SCHEME_ARGUMENT = re.compile(r"\b(?!string\b)\w+\s*\(\s*\"(?:https?|wss?|file|ftp)://\"\s*\)")
# The same with the value as an argument of a C search: strchr(url, ':').
NAMED_ARGUMENT = re.compile(r"\b(?:strchr|strrchr|strstr|strncmp|memchr)\s*\(\s*\w*(?:[uU]rl|URL|[uU]ri|URI)\w*")


def scan_text(text):
    """[line] of every hand reading of a URL's parts in the source text (comments left out)."""
    code = strip(text)
    blank = masked(code)
    starts = {match.start() for match in LITERAL.finditer(code)}
    # A literal form counts only where the call itself is code, not inside another string.
    starts = {start for start in starts if blank[start] == code[start]}
    starts |= {match.start() for match in SCHEME_ARGUMENT.finditer(code) if blank[match.start()] == code[match.start()]}
    starts |= {match.start() for match in NAMED.finditer(blank)}
    starts |= {match.start() for match in NAMED_ARGUMENT.finditer(blank)}
    lines = sorted({blank.count("\n", 0, start) + 1 for start in starts})
    return lines


def check(root):
    return counted_scan.check(root, scan_text, OWNERS, LISTED, "readings",
                              "a URL's parts come from NetUrl (RequestText::url gives them)")


# Readings as a new one might be written; each must be found.
PLANTED = [
    'const size_t colon = text.find("://");',
    'if (url.compare(0, 8, "https://") == 0) return true;',
    "const size_t at = authority.rfind('@'); const size_t colon = url.find(':');",
    "std::string host = _url.substr(7, _url.find('/', 7) - 7);",
    'if (std::strncmp(address, "ws://", 5) == 0) secure = false;',
    "const char* colon = strchr(uri, ':');",
    "const size_t slash = request->getUrl().find_first_of(\"/?#\");",
    'if (target.rfind("wss:", 0) == 0)\n        secure = true;',
    "auto end = location->find('#');",
    'return startsWith("wss://") || startsWith("ws://");',
]
# Mentions that read nothing, which the scan must pass over.
MENTIONS = [
    '// text.find("://") was the old way',
    '/* url.find(\':\') */',
    'log("url.find(%s)", "://");',
    'const std::string base = "http://" + host;',
    "const size_t colon = line.find(':');",
]


def self_test():
    # A reading added to a file the list allows one in is found too.
    listed = "talvik/scripting/js-bindings/manual/network/MinXmlHttpRequest.cpp"
    return counted_scan.self_test(scan_text, OWNERS, LISTED, PLANTED, MENTIONS, listed,
                                  'bool g(const std::string& uri) { return uri.find("://") == 0; }', "readings")


if __name__ == "__main__":
    run(check, self_test)
