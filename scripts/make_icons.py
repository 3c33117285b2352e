#!/usr/bin/env python3
"""Writes the program's icons as standalone SVG files from iconify JSON sets.

Usage: make_icons.py MINGCUTE_JSON MATERIAL_SYMBOLS_JSON OUT_DIR
"""
import json
import sys
from pathlib import Path

MINGCUTE = """
add-bold-fill add-fill ai-line alert-octagon-line align-center-line align-left-line
align-right-line arrow-right-line aspect-ratio-line back-line bold-line book-2-line
book-6-line broom-line check-fill
check-line close-fill close-line copy-2-fill delete-3-fill down-fill
eraser-line exit-line eye-close-fill eye-fill font-line forward-line fullscreen-2-line
globe-line group-fill
information-line italic-line left-line list-ordered-fill lock-line medal-fill
menu-fill menu-line mic-fill minimize-fill monitor-fill monitor-line moon-fill
paint-line pause-fill pencil-fill pic-2-line pic-line play-circle-fill
play-fill quill-pen-ai-fill radar-2-fill radar-2-line refresh-2-line
refresh-anticlockwise-1-fill repeat-fill right-line save-line search-2-fill
search-line settings-3-fill shadow-line stop-circle-fill sun-fill
text-color-line underline-line up-fill upload-2-line user-3-fill volume-fill
volume-off-fill warning-line
""".split()

MATERIAL_SYMBOLS = ["text-decrease-rounded", "text-increase-rounded"]

# Glyphs that the set no longer carries: drawn here in the set's style.
SUBSTITUTES = {
    # A heavier plus than "add-fill".
    "add-bold-fill": (
        '<path fill="none" stroke="currentColor" stroke-linecap="round" '
        'stroke-width="3.5" d="M4.5 12h15M12 19.5v-15"/>',
        24,
        24,
    ),
}


def resolve(icon_set, name):
    """Returns (body, width, height), following iconify aliases."""
    if name in SUBSTITUTES and name not in icon_set["icons"]:
        return SUBSTITUTES[name]
    icons = icon_set["icons"]
    aliases = icon_set.get("aliases", {})
    extra = {}
    while name not in icons:
        alias = aliases[name]
        extra = {**alias, **extra}
        name = alias["parent"]
    icon = {**icons[name], **{k: v for k, v in extra.items() if k != "parent"}}
    width = icon.get("width", icon_set.get("width", 16))
    height = icon.get("height", icon_set.get("height", 16))
    return icon["body"], width, height


def write_icon(icon_set, name, out_path):
    body, width, height = resolve(icon_set, name)
    # Painted black: the program tints by keeping only each pixel's alpha.
    body = body.replace("currentColor", "#000000")
    svg = (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}">{body}</svg>\n'
    )
    out_path.write_text(svg, encoding="utf-8")


def main():
    mingcute = json.loads(Path(sys.argv[1]).read_text(encoding="utf-8"))
    symbols = json.loads(Path(sys.argv[2]).read_text(encoding="utf-8"))
    out = Path(sys.argv[3])
    for name in MINGCUTE:
        write_icon(mingcute, name, out / f"mingcute--{name}.svg")
    for name in MATERIAL_SYMBOLS:
        write_icon(symbols, name, out / f"ms--{name}.svg")
    print(f"{len(MINGCUTE) + len(MATERIAL_SYMBOLS)} icons written")


if __name__ == "__main__":
    main()
