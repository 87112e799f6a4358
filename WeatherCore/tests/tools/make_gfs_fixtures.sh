#!/bin/sh
# Writes the GRIB2 subsets the GFS decoder tests read, with ecCodes (Debian's libeccodes-tools,
# not a build or test dependency) from its regular lat/lon sample, and prints the values ecCodes
# itself decodes into <name>.values.txt beside each file. The complex-packed subsets are repacked
# from simple-packed ones by pack_grib_complex.py (ecCodes 2.28 writes no spatial differencing of
# its own); the real NOAA field is read from the shared fixtures. Run from anywhere:
#   sh WeatherCore/tests/tools/make_gfs_fixtures.sh
set -eu
out="$(cd "$(dirname "$0")/../data/gfs" && pwd)"
sample=/usr/share/eccodes/samples/regular_ll_sfc_grib2.tmpl
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# grid NAME NI NJ LAT1 LON1 LAT2 LON2 [DATE TIME HOUR]: the header of one message on that grid, GFS
# centre, run 2024-05-01 06 UTC and forecast hour 3 unless given, simple packing with 16 bits.
grid() {
  cat <<RULES
set centre=7;
set dataDate=${8:-20240501};
set dataTime=${9:-600};
set Ni=$2;
set Nj=$3;
set latitudeOfFirstGridPointInDegrees=$4;
set longitudeOfFirstGridPointInDegrees=$5;
set latitudeOfLastGridPointInDegrees=$6;
set longitudeOfLastGridPointInDegrees=$7;
set iDirectionIncrementInDegrees=0.25;
set jDirectionIncrementInDegrees=0.25;
set stepUnits=1;
set forecastTime=${10:-3};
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
# seven FIELD A1 B1 ... A7 B7: the seven products of the request, each with the values FIELD A B.
seven() {
  field=$1
  shift
  product 0 0 103 2 "$($field "$1" "$2")"
  product 0 6 103 2 "$($field "$3" "$4")"
  product 1 1 103 2 "$($field "$5" "$6")"
  product 2 2 103 10 "$($field "$7" "$8")"
  product 2 3 103 10 "$($field "$9" "${10}")"
  product 3 1 101 0 "$($field "${11}" "${12}")"
  product 6 1 10 0 "$($field "${13}" "${14}")"
}
{
  grid grid16 16 16 54.25 11.5 50.5 15.25
  seven values16 270 0.1 265 0.1 20 0.2 -5 0.04 5 -0.04 100000 5 0 0.3
} > "$work/g16.rules"
grib_filter "$work/g16.rules" "$sample"

# Complex packing with spatial differencing of the subsets above: Berlin in second order (as GFS
# writes) and in first order, the constant field.
pack="$(dirname "$0")/pack_grib_complex.py"
python3 "$pack" "$out/berlin_2024050106_f003.grib2" "$out/berlin_complex2_2024050106_f003.grib2" --order 2
python3 "$pack" "$out/berlin_2024050106_f003.grib2" "$out/berlin_complex1_2024050106_f003.grib2" --order 1
python3 "$pack" "$out/constant_2024050106_f003.grib2" "$out/constant_complex2_2024050106_f003.grib2" --order 2
# Berlin as wgrib2 packs a small field, all in one group: 0 bits per group reference.
python3 "$pack" "$out/berlin_2024050106_f003.grib2" "$out/berlin_onegroup2_2024050106_f003.grib2" --order 2 --one-group

# 16 x 16 points of seven products whose values vary from point to point, so that the groups
# differ in width (for the tests and the benchmark).
target="$work/varied16.grib2"
varied16() { awk -v base="$1" -v amp="$2" 'BEGIN { for (i = 0; i < 256; i++) printf "%s%.2f", (i ? ", " : ""), base + amp * sin(i * 0.7) * cos(i * 0.13) + amp * 0.3 * ((i * 37) % 11) / 11 }'; }
{
  grid varied16 16 16 54.25 11.5 50.5 15.25
  seven varied16 280 8 272 5 60 30 0 12 1 9 101000 900 50 45
} > "$work/v16.rules"
grib_filter "$work/v16.rules" "$sample"
python3 "$pack" "$work/varied16.grib2" "$out/varied16_complex2_2024050106_f003.grib2" --order 2 --octets 2
python3 "$pack" "$work/varied16.grib2" "$out/varied16_complex1_2024050106_f003.grib2" --order 1 --octets 2

# A real NOAA field cut to 16 x 16 points around Berlin (54.25 N 11.5 E to 50.5 N 15.25 E): the
# 2 m temperature of GFS 0.25° for 2025-12-01 00 UTC, hour 0, from the filter service. ecCodes cannot
# cut a sub-area, so its values are read with grib_get_data, written on the subset's grid and packed
# again with NOAA's own R, E and D, second order and 2 octets of extra descriptors, as NOAA packs it.
noaa=/work/shared/fixtures/gfs-grib2/gfs_0p25_filter_TMP2m_global_2025120100_f000_narduk.grib2
cut="$(grib_get_data "$noaa" | awk '$1 <= 54.25 && $1 >= 50.5 && $2 >= 11.5 && $2 <= 15.25 { printf "%s%s", (n++ ? ", " : ""), $3 }')"
target="$work/noaa16.grib2"
{ grid noaa 16 16 54.25 11.5 50.5 15.25 20251201 0 0; product 0 0 103 2 "$cut"; } > "$work/noaa.rules"
grib_filter "$work/noaa.rules" "$sample"
python3 "$pack" "$work/noaa16.grib2" "$out/noaa_tmp2m_2025120100_f000.grib2" --order 2 --octets 2 --scaling-of "$noaa"

for file in "$out"/*_f00[03].grib2; do
  grib_get_data -p parameterCategory,parameterNumber,typeOfFirstFixedSurface "$file" > "${file%.grib2}.values.txt"
done

# A whole real NOAA field (GDAS 0.25°, 1440 x 721 points, complex packing as NOAA writes it), from
# the shared fixtures: ecCodes' values at eleven points spread over it, as "index value" lines.
cp /work/shared/fixtures/gfs-grib2/gdas.t12z.pgrb2.0p25.f000_msg13_VRATE_pbl.grib2 "$out/gdas_vrate_global.grib2"
grib_get_data -F %.10g "$out/gdas_vrate_global.grib2" \
  | awk 'NR > 1 && ((NR - 2) % 103823 == 0 || NR - 2 == 1038239) { print NR - 2, $3 }' > "$out/gdas_vrate_global.values.txt"
