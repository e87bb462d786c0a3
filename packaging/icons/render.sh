#!/bin/sh
# Renders the PNG sizes of the application icon for the hicolor theme from the hand-drawn SVG.
# Needs rsvg-convert (Debian librsvg2-bin). Run after changing the SVG; the PNGs are committed.
set -eu
cd -- "$(dirname -- "$0")"
name=example.quembo.diplome
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$name.svg" -o "hicolor/${size}x${size}/apps/$name.png"
done
