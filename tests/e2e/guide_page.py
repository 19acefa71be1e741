"""The operator's guide as a page, as a release carries it: what a browser
would show of it, read with Python's own HTML parser."""

import html.parser
import os

# The parts of the operator's guide, in order.
OPERATOR_PARTS = ["De dag van de wedstrijd in het kort", "De wedstrijd", "Als er iets misgaat", "Na de wedstrijd",
                  "Met twee posten", "De bestanden", "Naar de finishlaptop brengen"]
# Headings of the README's developers' part, which no operator needs.
DEVELOPER_HEADINGS = ["For developers", "A walk through the code", "Dutch words in the code",
                      "The race journal and the emergency copy", "Building a release"]


class Page(html.parser.HTMLParser):
    def __init__(self, text):
        super().__init__()
        self.headings = {}  # level: [text, ...]
        self.pictures = []
        self.fetched = []  # what the page would fetch: pictures, style sheets, scripts
        self._heading = None
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag in ("h1", "h2", "h3"):
            self._heading = (tag, "")
        if tag == "img":
            self.pictures.append(attrs.get("src", ""))
        for name in ("src", "href"):
            if tag in ("img", "script", "link", "iframe") and name in attrs:
                self.fetched.append(attrs[name])

    def handle_data(self, data):
        if self._heading:
            self._heading = (self._heading[0], self._heading[1] + data)

    def handle_endtag(self, tag):
        if self._heading and tag == self._heading[0]:
            self.headings.setdefault(tag, []).append(self._heading[1].strip())
            self._heading = None


def check(test, page_path, present):
    """Checks the page at `page_path`: the operator's parts and none of the
    developers', Dutch, and every picture it shows in `present` (the paths of
    the release's files, relative to the page's folder), nothing from a
    network."""
    with open(page_path, encoding="utf-8") as f:
        text = f.read()
    page = Page(text)
    test.assertIn('<html lang="nl">', text)
    test.assertEqual(page.headings.get("h2"), OPERATOR_PARTS)
    every = [h for level in page.headings.values() for h in level]
    test.assertEqual([h for h in DEVELOPER_HEADINGS if h in every], [])
    test.assertNotIn("For developers", text)
    # A line corrected by hand keeps its two spaces: the page shows them so.
    test.assertIn("<code>012  0:31:12  318</code>", text)
    style = text[text.find("<style>"):text.find("</style>")]
    test.assertRegex(style, r"code \{[^}]*white-space: pre-wrap;")
    test.assertEqual(sorted(page.pictures), ["docs/merge-window.png", "docs/message-unwritable.png",
                                             "docs/window-battery-low.png", "docs/window-installed.png",
                                             "docs/window-running.png", "docs/window-slept.png"])
    test.assertEqual([p for p in page.fetched if p not in present], [], "every picture beside the page")
    test.assertEqual([p for p in page.fetched if "://" in p], [], "nothing from a network")
    for picture in page.pictures:
        with open(os.path.join(os.path.dirname(page_path), picture), "rb") as f:
            test.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n", picture)
