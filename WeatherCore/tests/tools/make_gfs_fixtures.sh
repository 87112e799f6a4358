#!/bin/sh
# Writes the GRIB2 subsets the GFS decoder tests read, with ecCodes (Debian's libeccodes-tools,
# not a build or test dependency) from its regular lat/lon sample, and prints the values ecCodes
# itself decodes into <name>.values.txt beside each file. Run from anywhere:
#   sh WeatherCore/tests/tools/make_gfs_fixtures.sh
set -eu
out="$(cd "$(dirname "$0")/../data/gfs" && pwd)"
sample=/usr/share/eccodes/samples/regular_ll_sfc_grib2.tmpl
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# grid NAME NI NJ LAT1 LON1 LAT2 LON2: the header of one message on that grid, GFS centre, run
# 2024-05-01 06 UTC, forecast hour 3, simple packing with 16 bits.
grid() {
  cat <<RULES
set centre=7;
set dataDate=20240501;
set dataTime=600;
set Ni=$2;
set Nj=$3;
set latitudeOfFirstGridPointInDegrees=$4;
set longitudeOfFirstGridPointInDegrees=$5;
set latitudeOfLastGridPointInDegrees=$6;
set longitudeOfLastGridPointInDegrees=$7;
set iDirectionIncrementInDegrees=0.25;
set jDirectionIncrementInDegrees=0.25;
set stepUnits=1;
set forecastTime=3;
set bitsPerValue=16;
RULES
}

# product CATEGORY NUMBER SURFACE LEVEL VALUES [TEMPLATE]: one message written to $target.
product() {
  template="${6:-0}"
  cat <<RULES
set productDefinitionTemplateNumber=$template;
set discipline=0;
set parameterCategory=$1;
set parameterNumber=$2;
set typeOfFirstFixedSurface=$3;
set scaleFactorOfFirstFixedSurface=0;
set scaledValueOfFirstFixedSurface=$4;
set values={$5};
write "$target";
RULES
}

# The Berlin subset of the request for 52.52 N 13.40 E: 2 x 2 points from 52.75 N 13.25 E, the
# chosen point (52.5, 13.5) last. Seven products, then a precipitation accumulation (template 8)
# that the decoder passes over.
target="$out/berlin_2024050106_f003.grib2"
rm -f "$target"
{
  grid berlin 2 2 52.75 13.25 52.5 13.5
  product 0 0 103 2 "280, 281, 282, 288.15"
  product 0 6 103 2 "270, 271, 272, 278.15"
  product 1 1 103 2 "10, 20, 30, 64"
  product 2 2 103 10 "0, 0, 0, 3"
  product 2 3 103 10 "0, 0, 0, 4"
  product 3 1 101 0 "100000, 100100, 100200, 101325"
  product 6 1 10 0 "0, 10, 20, 75"
  product 1 8 1 0 "0, 1, 2, 3" 8
} > "$work/berlin.rules"
grib_filter "$work/berlin.rules" "$sample"

# The same temperature message with an ensemble product template (1), which is refused.
target="$out/template1_2024050106_f003.grib2"
rm -f "$target"
{ grid t1 2 2 52.75 13.25 52.5 13.5; product 0 0 103 2 "280, 281, 282, 288.15" 1; } > "$work/t1.rules"
grib_filter "$work/t1.rules" "$sample"

# A constant field: zero bits per value, so every point is the reference value.
target="$out/constant_2024050106_f003.grib2"
rm -f "$target"
{ grid constant 2 2 52.75 13.25 52.5 13.5; product 0 0 103 2 "290.5, 290.5, 290.5, 290.5"; } > "$work/c.rules"
grib_filter "$work/c.rules" "$sample"

# Columns at 359.75 and 360.0 serve a place at -0.1 (the 360-degree rule).
target="$out/meridian_2024050106_f003.grib2"
rm -f "$target"
{ grid meridian 2 2 51.75 359.75 51.5 0 ; product 0 0 103 2 "280, 281, 282, 283"; } > "$work/m.rules"
grib_filter "$work/m.rules" "$sample"

# The largest subset the decoder accepts, 16 x 16, all seven products (for the benchmark).
target="$out/grid16_2024050106_f003.grib2"
rm -f "$target"
values16() { awk -v base="$1" -v step="$2" 'BEGIN { for (i = 0; i < 256; i++) printf "%s%.2f", (i ? ", " : ""), base + step * i }'; }
{
  grid grid16 16 16 54.25 11.5 50.5 15.25
  product 0 0 103 2 "$(values16 270 0.1)"
  product 0 6 103 2 "$(values16 265 0.1)"
  product 1 1 103 2 "$(values16 20 0.2)"
  product 2 2 103 10 "$(values16 -5 0.04)"
  product 2 3 103 10 "$(values16 5 -0.04)"
  product 3 1 101 0 "$(values16 100000 5)"
  product 6 1 10 0 "$(values16 0 0.3)"
} > "$work/g16.rules"
grib_filter "$work/g16.rules" "$sample"

for file in "$out"/*.grib2; do
  grib_get_data -p parameterCategory,parameterNumber,typeOfFirstFixedSurface "$file" > "${file%.grib2}.values.txt"
done
