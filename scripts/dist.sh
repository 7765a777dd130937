#!/usr/bin/env bash
# Builds dist/vistrel-<version>-win64.zip (the program and its console
# companion, the user's guide, licence and notices) and
# dist/vistrel-<version>-setup.exe (the per-user installer) from
# build-win/vistrel.exe and build-win/vistrel.com.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=build-win/vistrel.exe
[ -f "$exe" ] || { echo "build the Windows program first: make build-win" >&2; exit 1; }
version=$(sed -n 's/^#define VISTREL_VERSION_TEXT "\(.*\)"$/\1/p' src/base/version.h)
[ -n "$version" ] || { echo "no version in src/base/version.h" >&2; exit 1; }

stage=build-win/dist-stage
rm -rf "$stage" && mkdir -p "$stage" dist
cp "$exe" build-win/vistrel.com "$stage/"
# Windows users open .txt files; the line ends follow Windows too. The
# guide is the page the build rendered from docs/guide.md.
for doc in LICENSE:LICENSE.txt THIRD-PARTY-NOTICES.txt:THIRD-PARTY-NOTICES.txt; do
  sed 's/$/\r/' "${doc%%:*}" > "$stage/${doc##*:}"
done
cp build-win/generated/guide.html "$stage/Vistrel Guide.html"

zip_file=dist/vistrel-$version-win64.zip
rm -f "$zip_file"
(cd "$stage" && zip -q -X -9 "../../$zip_file" vistrel.exe vistrel.com "Vistrel Guide.html" LICENSE.txt THIRD-PARTY-NOTICES.txt)

setup=dist/vistrel-$version-setup.exe
makensis -V2 -DVERSION="$version" -DBUILD="$PWD/$stage" -DDOCS="$PWD/$stage" -DOUTFILE="$PWD/$setup" \
  installer/vistrel.nsi
for file in "$exe" "$zip_file" "$setup"; do
  printf '%-40s %9d bytes\n' "$file" "$(stat -c %s "$file")"
done
