#!/usr/bin/env bash
# Developer tool, not a build step: refreshes the fonts and icons that ship
# inside the program (assets/fonts, assets/icons) from open-licensed Debian
# and npm packages. The build itself never needs the network.
#
# Needs: fonts-inter (Debian), npm, python3, tar.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d /tmp/qv-assets.XXXXXX)"
trap 'rm -rf "$work"' EXIT

nunito_pkg="@expo-google-fonts/nunito@0.4.2"
baloo_pkg="@expo-google-fonts/baloo-2@0.4.2"
mingcute_pkg="@iconify-json/mingcute@1.2.8"
symbols_pkg="@iconify-json/material-symbols@1.2.98"

# npm pack only fetches the tarballs; nothing is installed and no package
# script runs.
(cd "$work" && npm pack --silent "$nunito_pkg" "$baloo_pkg" "$mingcute_pkg" "$symbols_pkg" >/dev/null)
for t in "$work"/*.tgz; do
  d="${t%.tgz}"
  mkdir -p "$d"
  tar xzf "$t" -C "$d"
done

fonts="$repo/assets/fonts"
rm -rf "$fonts"
mkdir -p "$fonts/inter" "$fonts/nunito" "$fonts/baloo2"

inter_dir=/usr/share/fonts/opentype/inter
for w in Thin ExtraLight Light Regular Medium SemiBold Bold ExtraBold Black; do
  cp "$inter_dir/Inter-$w.otf" "$fonts/inter/"
  italic="${w}Italic"
  [ "$w" = Regular ] && italic=Italic
  cp "$inter_dir/Inter-$italic.otf" "$fonts/inter/"
done
cp /usr/share/doc/fonts-inter/copyright "$fonts/inter/LICENSE"

cp "$work"/expo-google-fonts-nunito-*/package/*/Nunito_*.ttf "$fonts/nunito/"
cp "$work"/expo-google-fonts-nunito-*/package/LICENSE_FONT "$fonts/nunito/LICENSE"
cp "$work"/expo-google-fonts-baloo-2-*/package/*/Baloo2_*.ttf "$fonts/baloo2/"
cp "$work"/expo-google-fonts-baloo-2-*/package/LICENSE_FONT "$fonts/baloo2/LICENSE"

icons="$repo/assets/icons"
rm -rf "$icons"
mkdir -p "$icons"
python3 "$repo/scripts/make_icons.py" \
  "$work"/iconify-json-mingcute-*/package/icons.json \
  "$work"/iconify-json-material-symbols-*/package/icons.json \
  "$icons"
cp /usr/share/common-licenses/Apache-2.0 "$icons/LICENSE"
cat >"$icons/NOTICE" <<NOTE
Icons prefixed "mingcute--": MingCute icon set ($mingcute_pkg), Apache-2.0.
Icons prefixed "ms--": Material Symbols ($symbols_pkg), Apache-2.0.
Each file is the set's glyph wrapped in a 24x24 SVG document, painted black
so that the program can recolour it. "mingcute--add-bold-fill" is not in the
set's current release and is drawn by scripts/make_icons.py in its style.
NOTE

python3 "$repo/scripts/make_qrc.py" "$repo/assets"
echo "assets refreshed under $repo/assets"
