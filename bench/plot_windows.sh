#!/usr/bin/env bash
# The silent installations under Wine as stacked bars of median seconds:
# before the first product file, writing (first to last file), after the
# last file, one bar per installer.
#   bench/plot_windows.sh DATA OUT.png
# DATA: one line a bar: the label in double quotes, before, writing, after.
set -euo pipefail
data=$1
png=$2
gnuplot <<GP
set terminal pngcairo size 1000,460 font "DejaVu Sans,10"
set output '$png'
set title "Silent installation of the full-scale tree under Wine (medians of interleaved rounds)"
set style data histograms
set style histogram rowstacked
set style fill solid 0.85 border -1
set boxwidth 0.6
set ylabel "seconds"
set grid ytics
set key top right
set xtics noenhanced
plot '$data' using 2:xtic(1) title "before the first file" lc rgb "#b0b0b0", \
     '' using 3 title "writing: first to last file" lc rgb "#2060c0", \
     '' using 4 title "after the last file" lc rgb "#e0a030"
GP
