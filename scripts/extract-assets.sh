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
# The display typefaces Debian does not package (SIL Open Font Licence): the
# Latin subset of the weights the display settings offer, as WOFF.
fontsource_version="5.3.0"
display_families=(
  "bitter:Bitter" "crimson-text:Crimson Text" "dm-sans:DM Sans" "lora:Lora"
  "merriweather:Merriweather" "montserrat:Montserrat" "playfair-display:Playfair Display"
  "poppins:Poppins" "raleway:Raleway" "source-sans-3:Source Sans 3" "work-sans:Work Sans"
)
display_pkgs=()
for entry in "${display_families[@]}"; do
  display_pkgs+=("@fontsource/${entry%%:*}@$fontsource_version")
done

# npm pack only fetches the tarballs; nothing is installed and no package
# script runs.
(cd "$work" && npm pack --silent "$nunito_pkg" "$baloo_pkg" "$mingcute_pkg" "$symbols_pkg" \
  "${display_pkgs[@]}" >/dev/null)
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

for entry in "${display_families[@]}"; do
  pkg="${entry%%:*}"
  family="${entry#*:}"
  src="$work/fontsource-$pkg-$fontsource_version/package"
  dest="$fonts/$pkg"
  mkdir -p "$dest"
  for weight in 400 600 700 800 900; do
    file="$src/files/$pkg-latin-$weight-normal.woff"
    [ -f "$file" ] || continue
    python3 "$repo/scripts/name_woff.py" "$file" "$dest/$pkg-latin-$weight-normal.woff" \
      "$family" "$weight"
  done
  cp "$src/LICENSE" "$dest/LICENSE"
  cat >"$dest/NOTICE" <<NOTE
$family: the Latin subset of @fontsource/$pkg@$fontsource_version (SIL Open Font
Licence 1.1, LICENSE beside this file), weights 400 to 900 as the package has
them. scripts/name_woff.py names each file's family "$family" where the package
named it after another instance; no glyph or other table is changed.
NOTE
done

icons="$repo/assets/icons"
# The project's own "qv--" icons are drawn by hand and stay.
mkdir -p "$icons"
rm -f "$icons"/mingcute--*.svg "$icons"/ms--*.svg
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
