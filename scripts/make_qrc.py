#!/usr/bin/env python3
"""Writes assets/ui.qrc from the files under assets/fonts, assets/icons and
assets/logos.

Icons and logos are published under ":/assets/images/icons/" and
":/assets/images/logos/" so that the asset paths used throughout the program
resolve as they are written.
"""
import sys
from pathlib import Path


def main():
    assets = Path(sys.argv[1])
    fonts = sorted(p for p in (assets / "fonts").rglob("*") if p.suffix in (".ttf", ".otf", ".woff"))
    icons = sorted((assets / "icons").glob("*.svg"))
    logos = sorted((assets / "logos").glob("*.svg"))
    lines = ["<!DOCTYPE RCC>", '<RCC version="1.0">', '  <qresource prefix="/fonts">']
    for p in fonts:
        rel = p.relative_to(assets).as_posix()
        lines.append(f'    <file alias="{p.name}">{rel}</file>')
    lines.append("  </qresource>")
    lines.append('  <qresource prefix="/assets/images/icons">')
    for p in icons:
        rel = p.relative_to(assets).as_posix()
        lines.append(f'    <file alias="{p.name}">{rel}</file>')
    lines.append("  </qresource>")
    lines.append('  <qresource prefix="/assets/images/logos">')
    for p in logos:
        rel = p.relative_to(assets).as_posix()
        lines.append(f'    <file alias="{p.name}">{rel}</file>')
    lines += ["  </qresource>", "</RCC>", ""]
    (assets / "ui.qrc").write_text("\n".join(lines), encoding="utf-8")


if __name__ == "__main__":
    main()
