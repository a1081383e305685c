#!/usr/bin/env bash
# Writes the application icon as SVG and as a 48 x 48 PNG from one list of shapes, so that
# the two cannot drift apart. The ImageMagick the set-up scripts install reads no SVG (its SVG
# coder is a separate package), so the PNG is drawn with the same coordinates instead.
# Run it after changing a shape and commit both outputs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

id=io.github.dovrane.Dovrane
canvas='#6892BF' # the editor's canvas colour

# Bricks: x y width height colour, on a 48-unit grid with 1-unit gaps (14 x 5 is close to a
# cell's 30 x 10). The last row is half built, as a stage being drawn.
bricks=(
    "2 6 14 5 #FFFFFF" "17 6 14 5 #FFFFFF" "32 6 14 5 #FFFFFF"
    "2 12 14 5 #FF0000" "17 12 14 5 #FF0000" "32 12 14 5 #FF0000"
    "2 18 14 5 #FFFF00" "17 18 14 5 #FFFF00" "32 18 14 5 #FFFF00"
    "2 24 14 5 #00FFFF" "32 24 14 5 #00FFFF"
)
paddle="17 41 14 3 #E8E8E8"
ball="27 36 2.5 #FFFFFF" # centre x, centre y, radius

{
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">'
    echo "  <rect x=\"0\" y=\"0\" width=\"48\" height=\"48\" rx=\"6\" fill=\"$canvas\"/>"
    echo '  <g shape-rendering="crispEdges">'
    for b in "${bricks[@]}" "$paddle"; do
        read -r x y w h c <<<"$b"
        echo "    <rect x=\"$x\" y=\"$y\" width=\"$w\" height=\"$h\" fill=\"$c\"/>"
    done
    echo '  </g>'
    read -r cx cy r c <<<"$ball"
    echo "  <circle cx=\"$cx\" cy=\"$cy\" r=\"$r\" fill=\"$c\"/>"
    echo '</svg>'
} >"$id.svg"

# ImageMagick's rectangle takes inclusive pixel corners; the SVG's x..x+width-1.
draw=(-fill "$canvas" -draw "roundrectangle 0,0 47,47 6,6" +antialias)
for b in "${bricks[@]}" "$paddle"; do
    read -r x y w h c <<<"$b"
    draw+=(-fill "$c" -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))")
done
read -r cx cy r c <<<"$ball"
# A pixel's centre is at +0.5 in SVG units; ImageMagick's circle takes a centre and a point on it.
circle=$(awk -v x="$cx" -v y="$cy" -v r="$r" 'BEGIN { print x - 0.5 "," y - 0.5 " " x - 0.5 + r "," y - 0.5 }')
draw+=(-antialias -fill "$c" -draw "circle $circle")

# -strip and no time chunks keep the file byte-identical from run to run.
convert -size 48x48 xc:none "${draw[@]}" -strip \
    -define png:exclude-chunks=date,time "PNG32:48x48/$id.png"
