#!/usr/bin/env python3
"""Builds assets/data/kjv.json from Debian's public-domain King James module.

Developer tool, not a build step: the generated asset is committed, so the
build never needs the SWORD packages. To regenerate:

    apt-get install sword-text-kjv libsword-utils
    python3 scripts/kjv_to_json.py assets/data/kjv.json

The module's OSIS markup is reduced to plain verse text:
- words supplied by the translators (transChange type="added") stand in
  square brackets, the only italics markup the verse renderer knows;
- footnotes and titles (psalm titles, acrostic headings) go with their content;
- divine names are written in capitals (LORD, GOD, LORD'S);
- every other tag keeps its text; paragraph signs are dropped;
- curly apostrophes become straight ones.
"""

import json
import re
import subprocess
import sys

MODULE = "engKJV2006eb"

CANONICAL_BOOKS = [
    "Genesis", "Exodus", "Leviticus", "Numbers", "Deuteronomy", "Joshua",
    "Judges", "Ruth", "1 Samuel", "2 Samuel", "1 Kings", "2 Kings",
    "1 Chronicles", "2 Chronicles", "Ezra", "Nehemiah", "Esther", "Job",
    "Psalms", "Proverbs", "Ecclesiastes", "Song of Solomon", "Isaiah",
    "Jeremiah", "Lamentations", "Ezekiel", "Daniel", "Hosea", "Joel", "Amos",
    "Obadiah", "Jonah", "Micah", "Nahum", "Habakkuk", "Zephaniah", "Haggai",
    "Zechariah", "Malachi", "Matthew", "Mark", "Luke", "John", "Acts",
    "Romans", "1 Corinthians", "2 Corinthians", "Galatians", "Ephesians",
    "Philippians", "Colossians", "1 Thessalonians", "2 Thessalonians",
    "1 Timothy", "2 Timothy", "Titus", "Philemon", "Hebrews", "James",
    "1 Peter", "2 Peter", "1 John", "2 John", "3 John", "Jude", "Revelation",
]

# Elements dropped together with everything inside them.
DROPPED = {"note", "title"}

TOKEN = re.compile(r"<[^>]*>|[^<]+")
TAG = re.compile(r"<\s*(/)?\s*([A-Za-z][\w:.-]*)([^>]*?)(/)?\s*>")
KEY = re.compile(r"^(.*) (\d+):(\d+)$")


def canonical_book(name):
    for roman, digit in (("III ", "3 "), ("II ", "2 "), ("I ", "1 ")):
        if name.startswith(roman):
            return digit + name[len(roman):]
    if name == "Revelation of John":
        return "Revelation"
    return name


def repair_usfm_leftovers(body):
    # A few verses still carry raw USFM divine-name markers ("\nd LORD\nd*",
    # "\+nd ...\+nd*") whose end tag the module already turned into
    # </divineName>; make them proper elements so the tree stays balanced.
    body = re.sub(r"\\\+?nd\*", "</divineName>", body)
    body = re.sub(r"\\\+?nd\s", "<divineName>", body)
    return body


def convert_verse(body):
    body = repair_usfm_leftovers(body)
    out = []
    stack = []  # (name, kind) of open elements
    dropped = 0
    added = 0
    divine = 0

    def close(kind):
        nonlocal dropped, added, divine
        if kind == "drop":
            dropped -= 1
        elif kind == "added":
            added -= 1
            if added == 0 and dropped == 0:
                out.append("]")
        elif kind == "divine":
            divine -= 1

    for tok in TOKEN.findall(body):
        if not tok.startswith("<"):
            if dropped:
                continue
            text = tok
            if divine:
                text = text.upper()
            if added:
                # The run is already bracketed; brackets inside it (1 John
                # 2:23) would nest.
                text = text.replace("[", "").replace("]", "")
            out.append(text)
            continue
        m = TAG.fullmatch(tok)
        if not m:
            raise ValueError("unreadable tag %r" % tok)
        is_end, name, attrs, self_closing = m.groups()
        if self_closing:
            # Milestones, line and paragraph markers: only a word break.
            out.append(" ")
            continue
        if is_end:
            # Close up to the matching start; an end tag without a start
            # (left over from the module's own conversion) is ignored.
            names = [n for n, _ in stack]
            if name in names:
                while stack:
                    n, kind = stack.pop()
                    close(kind)
                    if n == name:
                        break
            continue
        kind = ""
        if name in DROPPED:
            kind = "drop"
            dropped += 1
        elif name == "transChange" and 'type="added"' in attrs:
            kind = "added"
            if added == 0 and dropped == 0:
                out.append("[")
            added += 1
        elif name == "divineName":
            kind = "divine"
            divine += 1
        stack.append((name, kind))
    while stack:
        close(stack.pop()[1])
    return tidy("".join(out))


def tidy(text):
    text = text.replace("\u00b6", " ")  # paragraph sign
    text = text.replace("\u2019", "'").replace("\u2018", "'")
    text = re.sub(r"\s+", " ", text)
    # Keep blanks outside the brackets and drop empty runs.
    text = re.sub(r"\[\s+", " [", text)
    text = re.sub(r"\s+\]", "] ", text)
    text = text.replace("[]", "")
    text = re.sub(r" {2,}", " ", text)
    return text.strip()


def read_module():
    imp = subprocess.run(["mod2imp", MODULE], check=True, capture_output=True)
    return imp.stdout.decode("utf-8")


def convert(imp_text):
    bible = {}
    lines = imp_text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if not line.startswith("$$$"):
            continue
        m = KEY.match(line[3:])
        body = []
        while i < len(lines) and not lines[i].startswith("$$$"):
            body.append(lines[i])
            i += 1
        if not m:
            continue
        book, chapter, verse = canonical_book(m.group(1)), int(m.group(2)), int(m.group(3))
        if chapter < 1 or verse < 1:
            continue  # book and chapter introductions
        text = convert_verse(" ".join(body))
        bible.setdefault(book, {}).setdefault(chapter, {})[verse] = text
    return bible


def check(bible):
    problems = []
    if list(bible) != CANONICAL_BOOKS:
        problems.append("book list differs from the canonical 66 names")
    chapters = sum(len(c) for c in bible.values())
    verses = sum(len(v) for c in bible.values() for v in c.values())
    if (chapters, verses) != (1189, 31102):
        problems.append("counts %d chapters, %d verses" % (chapters, verses))
    for book, chs in bible.items():
        for ch, vs in chs.items():
            for v, text in vs.items():
                where = "%s %d:%d" % (book, ch, v)
                if not text:
                    problems.append(where + " is empty")
                if re.search(r"[<>\\{}\u00b6\u2019]", text):
                    problems.append(where + " keeps markup: " + text)
                if not re.fullmatch(r"[^\[\]]*(\[[^\[\]]+\][^\[\]]*)*", text):
                    problems.append(where + " has unbalanced brackets: " + text)
    if bible["Psalms"][23][1] != "The LORD [is] my shepherd; I shall not want.":
        problems.append("Psalms 23:1 reads " + bible["Psalms"][23][1])
    return problems


def write(bible, path):
    # One verse a line keeps the committed file reviewable in diffs.
    parts = ["{"]
    for bi, (book, chs) in enumerate(bible.items()):
        parts.append(" %s: {" % json.dumps(book))
        for ci, (ch, vs) in enumerate(chs.items()):
            parts.append('  "%d": {' % ch)
            items = list(vs.items())
            for vi, (v, text) in enumerate(items):
                comma = "," if vi + 1 < len(items) else ""
                parts.append('   "%d": %s%s' % (v, json.dumps(text, ensure_ascii=False), comma))
            parts.append("  }" + ("," if ci + 1 < len(chs) else ""))
        parts.append(" }" + ("," if bi + 1 < len(bible) else ""))
    parts.append("}")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(parts) + "\n")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: kjv_to_json.py OUTPUT.json [MODULE.imp]")
    if len(sys.argv) == 3:
        with open(sys.argv[2], encoding="utf-8") as f:
            imp_text = f.read()
    else:
        imp_text = read_module()
    bible = convert(imp_text)
    problems = check(bible)
    if problems:
        sys.exit("\n".join(problems[:50]))
    write(bible, sys.argv[1])
    json.load(open(sys.argv[1], encoding="utf-8"))


if __name__ == "__main__":
    main()
