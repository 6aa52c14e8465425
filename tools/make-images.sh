#!/usr/bin/env bash
# Draws the program's three pictures with ImageMagick and writes them to
# data/images (or the folder given as the first argument):
#   banner.bmp      640 x 192, 24-bit uncompressed BMP: the name "Corvane"
#                   lettered over an emblem (star, laurel wreath, crossed
#                   bugles, a ribbon), the start-up banner
#   megaphone.bmp   32 x 32, 16 colours (4-bit BMP): the program icon
#   loudspeaker.bmp 32 x 32, 16 colours (4-bit BMP): the About dialog's icon
# Everything is drawn from the shapes below; no outside picture is used.
# Needs: imagemagick, awk, the DejaVu Serif Bold font (fonts-dejavu-core).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/data/images}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

font=/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
if [ ! -f "$font" ]; then
  echo "make-images: $font is missing (apt-get install fonts-dejavu-core)" >&2
  exit 1
fi

# ---------------------------------------------------------------- banner
# The emblem is drawn at 2x and scaled down, which smooths its edges.
S=2
W=$((640 * S))
H=$((192 * S))
CX=$((W / 2))
CY=$((H / 2 + 2 * S))

awk -v S="$S" -v CX="$CX" -v CY="$CY" '
function rad(d) { return d * 3.14159265358979 / 180 }
# One laurel leaf: a pointed oval along the direction a (degrees) at x,y.
function leaf(x, y, a, len, wid,   dx, dy, nx, ny, tx, ty) {
  dx = cos(rad(a)); dy = sin(rad(a)); nx = -dy; ny = dx
  tx = x + dx * len; ty = y + dy * len
  printf "path \"M %.1f,%.1f Q %.1f,%.1f %.1f,%.1f Q %.1f,%.1f %.1f,%.1f Z\"\n", \
    x, y, x + dx * len / 2 + nx * wid, y + dy * len / 2 + ny * wid, tx, ty, \
    x + dx * len / 2 - nx * wid, y + dy * len / 2 - ny * wid, x, y
}
# A five-pointed star of outer radius r at x,y, point up.
function star(x, y, r,   i, a, rr, s) {
  s = ""
  for (i = 0; i < 10; i++) {
    a = rad(-90 + 36 * i); rr = (i % 2 == 0) ? r : r * 0.382
    s = s sprintf("%.1f,%.1f ", x + rr * cos(a), y + rr * sin(a))
  }
  printf "polygon %s\n", s
}
# One bugle in local coordinates: mouthpiece on the left, bell on the right,
# with the single loop of the coiled tube above the straight part.
function bugle(rot) {
  print "push graphic-context"
  printf "translate %d,%d\n", CX, CY
  printf "rotate %d\n", rot
  print "fill none"
  print "stroke #5a4210"
  printf "stroke-width %d\n", 9 * S
  printf "path \"M %d,0 L %d,0 C %d,%d %d,%d %d,0\"\n", -120*S, 40*S, 40*S, -44*S, -70*S, -44*S, -70*S, 0
  print "stroke #e8c25a"
  printf "stroke-width %d\n", 5 * S
  printf "path \"M %d,0 L %d,0 C %d,%d %d,%d %d,0\"\n", -120*S, 40*S, 40*S, -44*S, -70*S, -44*S, -70*S, 0
  # bell
  print "stroke #5a4210"
  printf "stroke-width %d\n", 2 * S
  print "fill #e8c25a"
  printf "path \"M %d,%d C %d,%d %d,%d %d,%d L %d,%d C %d,%d %d,%d %d,%d Z\"\n", \
    36*S, -4*S, 70*S, -5*S, 90*S, -12*S, 104*S, -26*S, 104*S, 26*S, 90*S, 12*S, 70*S, 5*S, 36*S, 4*S
  print "fill #fff0b0"
  printf "ellipse %d,0 %d,%d 0,360\n", 104*S, 5*S, 26*S
  # mouthpiece
  print "fill #e8c25a"
  printf "rectangle %d,%d %d,%d\n", -132*S, -6*S, -122*S, 6*S
  # cord with a tassel
  print "fill none"
  print "stroke #b22222"
  printf "stroke-width %d\n", 3 * S
  printf "path \"M %d,0 Q %d,%d %d,0\"\n", -90*S, -20*S, 36*S, 30*S
  print "pop graphic-context"
}
BEGIN {
  # the field: a dark olive ground with a darker band and a double gold frame
  printf "viewbox 0 0 %d %d\n", 640*S, 192*S
  print "stroke none"
  print "fill #26361f"
  printf "rectangle 0,0 %d,%d\n", 640*S, 192*S
  print "fill #2f4426"
  printf "rectangle 0,%d %d,%d\n", 30*S, 640*S, 162*S
  print "fill none"
  print "stroke #c9a43c"
  printf "stroke-width %d\n", 3 * S
  printf "rectangle %d,%d %d,%d\n", 6*S, 6*S, 633*S, 185*S
  printf "stroke-width %d\n", 1 * S
  printf "rectangle %d,%d %d,%d\n", 12*S, 12*S, 627*S, 179*S
  # chevrons on either side, as on a sleeve badge
  print "stroke #c9a43c"
  printf "stroke-width %d\n", 5 * S
  for (i = 0; i < 3; i++) {
    y = 70 + 20 * i
    printf "polyline %d,%d %d,%d %d,%d\n", 40*S, (y)*S, 70*S, (y+16)*S, 100*S, (y)*S
    printf "polyline %d,%d %d,%d %d,%d\n", 540*S, (y)*S, 570*S, (y+16)*S, 600*S, (y)*S
  }
  # crossed bugles behind the wreath
  bugle(-28); bugle(208)
  # laurel wreath: two branches curving up from the bottom, a pair of
  # leaves at every node
  R = 70 * S
  print "stroke #1d2c17"
  printf "stroke-width %d\n", 1 * S
  for (side = -1; side <= 1; side += 2) {
    for (t = 15; t <= 160; t += 13) {
      a = rad(90 + side * t)
      x = CX + R * cos(a); y = CY + R * sin(a)
      # the tangent of the circle, pointing up the branch
      ta = 90 + side * t + side * 90
      print "fill #7fa644"
      leaf(x, y, ta - side * 35, 24 * S, 6 * S)
      print "fill #a8c85a"
      leaf(x, y, ta + side * 145, 22 * S, 6 * S)
    }
  }
  # the ribbon tying the branches at the bottom
  print "stroke #5a0f0f"
  printf "stroke-width %d\n", 1 * S
  print "fill #b22222"
  printf "polygon %d,%d %d,%d %d,%d %d,%d\n", CX-10*S, CY+64*S, CX-22*S, CY+86*S, CX-12*S, CY+84*S, CX-4*S, CY+72*S
  printf "polygon %d,%d %d,%d %d,%d %d,%d\n", CX+10*S, CY+64*S, CX+22*S, CY+86*S, CX+12*S, CY+84*S, CX+4*S, CY+72*S
  printf "circle %d,%d %d,%d\n", CX, CY+68*S, CX+8*S, CY+68*S
  # the star crowning the wreath
  print "stroke #c9a43c"
  printf "stroke-width %d\n", 3 * S
  print "fill #b22222"
  star(CX, CY - 58 * S, 26 * S)
}' > "$work/emblem.mvg"

convert -size "${W}x${H}" xc:none -draw "$(cat "$work/emblem.mvg")" \
  -resize 640x192 "$work/emblem.png"

# The lettering: gold with a dark outline and a drop shadow, on top.
convert -size 640x192 xc:none -font "$font" -pointsize 84 -gravity center \
  -fill '#00000099' -annotate +4+16 'Corvane' -blur 0x3 "$work/shadow.png"
convert -size 640x192 xc:none -font "$font" -pointsize 84 -gravity center \
  -stroke '#2a1d05' -strokewidth 8 -fill '#2a1d05' -annotate +0+12 'Corvane' \
  -stroke none -fill '#f3d36b' -annotate +0+12 'Corvane' \
  \( -size 640x192 gradient:'#fff3b0'-'#b8860b' \) -compose multiply -composite \
  "$work/letters-tinted.png"
convert -size 640x192 xc:none -font "$font" -pointsize 84 -gravity center \
  -stroke '#2a1d05' -strokewidth 8 -fill '#2a1d05' -annotate +0+12 'Corvane' \
  -stroke none -fill '#f3d36b' -annotate +0+12 'Corvane' "$work/letters.png"
# keep the gradient only where the letters are
convert "$work/letters-tinted.png" "$work/letters.png" -compose copy-opacity -composite \
  "$work/letters-final.png"

convert "$work/emblem.png" "$work/shadow.png" -compose over -composite \
  "$work/letters-final.png" -compose over -composite \
  -background '#26361f' -alpha remove -alpha off -type TrueColor \
  -compress none BMP3:"$out/banner.bmp"

# ----------------------------------------------------------------- icons
# The classic 16-colour palette; every icon pixel is one of these.
convert -size 16x1 xc:black \
  -fill '#800000' -draw 'point 1,0' -fill '#008000' -draw 'point 2,0' \
  -fill '#808000' -draw 'point 3,0' -fill '#000080' -draw 'point 4,0' \
  -fill '#800080' -draw 'point 5,0' -fill '#008080' -draw 'point 6,0' \
  -fill '#c0c0c0' -draw 'point 7,0' -fill '#808080' -draw 'point 8,0' \
  -fill '#ff0000' -draw 'point 9,0' -fill '#00ff00' -draw 'point 10,0' \
  -fill '#ffff00' -draw 'point 11,0' -fill '#0000ff' -draw 'point 12,0' \
  -fill '#ff00ff' -draw 'point 13,0' -fill '#00ffff' -draw 'point 14,0' \
  -fill '#ffffff' -draw 'point 15,0' "$work/palette.png"

# Icons are drawn crisp (no antialiasing) at 32 x 32 on a teal ground, the
# one palette colour the drawings never use, so the programs can treat teal
# as transparent. They are mapped onto the palette and stored as 4-bit BMPs.
icon() {
  local name=$1 mvg=$2
  convert -size 32x32 xc:"#008080" +antialias -draw "$mvg" \
    +dither -remap "$work/palette.png" -type Palette \
    -compress none BMP3:"$out/$name.bmp"
}

# A megaphone: red cone opening to the right, white rim, grey handle and
# mouthpiece, yellow sound lines.
icon megaphone "
  stroke black fill #808080 rectangle 2,13 6,19
  stroke black fill #ff0000 polygon 6,12 24,3 24,29 6,20
  stroke black fill #800000 polygon 6,17 24,24 24,29 6,20
  stroke black fill #ffffff ellipse 25,16 3,13 0,360
  stroke black fill #c0c0c0 polygon 11,21 15,22 13,29 9,29
  stroke #ffff00 fill none line 29,8 31,5 line 29,16 31,16 line 29,24 31,27
"

# A loudspeaker: black magnet, grey cone, blue sound waves.
icon loudspeaker "
  stroke black fill #808080 rectangle 3,11 10,21
  stroke black fill #c0c0c0 polygon 10,11 19,3 19,29 10,21
  stroke black fill #000080 rectangle 19,3 20,29
  stroke #0000ff fill none stroke-width 2
  arc 14,9 26,23 -60,60
  arc 15,4 31,28 -55,55
"

echo "wrote $out/banner.bmp $out/megaphone.bmp $out/loudspeaker.bmp"
