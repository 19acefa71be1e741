"""The operator's guide as a page, as a release carries it: what a browser
would show of it, read with Python's own HTML parser."""

import base64
import html.parser
import os
import re
import shutil
import tempfile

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
        self.ids = {}  # id: the text of its heading ("" for another element)
        self.pictures = []
        self.fetched = []  # what the page would fetch: pictures, style sheets, scripts
        self.links = []  # (target, text) of each link within the page
        self._heading = None
        self._link = None
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag in ("h1", "h2", "h3"):
            self._heading = (tag, "", attrs.get("id"))
        if "id" in attrs:
            self.ids.setdefault(attrs["id"], "")
        if tag == "a" and attrs.get("href", "").startswith("#"):
            self._link = (attrs["href"][1:], "")
        if tag == "img":
            self.pictures.append(attrs.get("src", ""))
        for name in ("src", "href"):
            if tag in ("img", "script", "link", "iframe") and name in attrs:
                self.fetched.append(attrs[name])

    def handle_data(self, data):
        if self._heading:
            self._heading = (self._heading[0], self._heading[1] + data, self._heading[2])
        if self._link:
            self._link = (self._link[0], self._link[1] + data)

    def handle_endtag(self, tag):
        if self._heading and tag == self._heading[0]:
            level, text, heading_id = self._heading
            self.headings.setdefault(level, []).append(text.strip())
            if heading_id:
                self.ids[heading_id] = " ".join(text.split())
            self._heading = None
        if self._link and tag == "a":
            self.links.append((self._link[0], " ".join(self._link[1].split())))
            self._link = None


def check(test, page_path):
    """Checks the page at `page_path` as one file alone, copied to an empty
    folder, as Explorer opens it from inside a zip: the operator's parts and
    none of the developers', Dutch, every picture in the page itself and
    nothing from elsewhere, and every "(zie ...)" a link to its heading."""
    with tempfile.TemporaryDirectory(prefix="tavrel-page-") as alone:
        copy = os.path.join(alone, os.path.basename(page_path))
        shutil.copyfile(page_path, copy)
        with open(copy, encoding="utf-8") as f:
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

    # The window running, the start-up question, after a sleep, the battery low, the unwritable folder, the
    # merge window.
    test.assertEqual(len(page.pictures), 6)
    for picture in page.pictures:
        test.assertTrue(picture.startswith("data:image/png;base64,"), picture[:60])
        test.assertEqual(base64.b64decode(picture.split(",", 1)[1], validate=True)[:8], b"\x89PNG\r\n\x1a\n")
    test.assertEqual([p for p in page.fetched if not p.startswith("data:")], [], "nothing from beside the page")

    # Every heading has an id of its own, every reference links to one.
    test.assertEqual(sum(len(level) for level in page.headings.values()),
                     len([i for i, heading in page.ids.items() if heading]), "an id for every heading")
    test.assertIn("als-schrijven-mislukt", page.ids)
    references = re.findall(r"\bzie\s+<(?:a|em)\b", text, re.IGNORECASE)
    test.assertGreater(len(references), 10)
    test.assertEqual([r for r in references if not r.endswith("<a")], [], "every reference is a link")
    test.assertEqual(len(page.links), len(references))
    for target, shown in page.links:
        test.assertIn(target, page.ids, shown)
        test.assertEqual(page.ids[target], shown, "a link to the heading it names")
