#!/usr/bin/env bash
# Turns the CSV files of bench/run.sh into summary.md and time.png.
#
#   bench/summary.sh [results directory]    (default: bench/results)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/bench/results}
families="$out/families.csv"
corpus="$out/corpus.csv"

# Shared awk helpers: column lookup by header name and time formats.
helpers='
function header() { for (i = 1; i <= NF; i++) col[$i] = i }
function v(name) { return $(col[name]) }
function ms(x) { x *= 1000; return sprintf(x >= 100 ? "%.0f" : x >= 10 ? "%.1f" : x >= 0.1 ? "%.2f" : "%.3f", x) }
function mb(kb) { return kb < 0 ? "-" : sprintf("%.1f", kb / 1024) }
function dominant(   best, name, i, names) {
  split("read relation searches filter", names, " ")
  best = 1
  for (i = 2; i <= 4; i++) if (v(names[i] "_s") > v(names[best] "_s")) best = i
  return v("total_s") > 0 ? sprintf("%s %.0f%%", names[best], 100 * v(names[best] "_s") / v("total_s")) : "-"
}
function stageCells() {
  return sprintf("%s | %s | %s | %s | %s | %s | %s", v("searched"), v("before_filter"), v("after_filter"),
                 ms(v("read_s")), ms(v("relation_s")), ms(v("searches_s")), ms(v("filter_s")))
}
function engineCells() {
  return sprintf("%s | %s | %s | %s | %s | %s | %s | %s", ms(v("searches_s")), ms(v("filter_s")),
                 ms(v("e2_searches_s")), ms(v("e2_filter_s")), v("sat_ratio") == "" ? "-" : v("sat_ratio"),
                 mb(v("peak_kb")), mb(v("e2_peak_kb")), v("same_records"))
}
'

{
  echo "# Benchmark figures"
  echo
  echo "Times in milliseconds: means over repeated runs for inputs under 0.2 s; reading and relation always repeated"
  echo "for 0.2 s. \"before\"/\"after\": reductions before and after the deadlock filter. Stage times with engine 1"
  echo "(MiniSat, as in vexil); \"vexil\" is the wall time of the shipped tool, process start included, and \"peak\""
  echo "its peak memory. \"dominant\": the stage with the largest share of the time."
  echo
  echo "## Families"
  echo
  awk -F, "$helpers"'
    NR == 1 { header(); next }
    v("family") != last {
      if (last != "") print ""
      last = v("family")
      print "### " last; print ""
      print "| n | conditions | events | cut-offs | searched | before | after | read | relation | searches | filter | vexil | peak MB | dominant | vexil same |"
      print "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|"
    }
    { printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", v("n"), v("conditions"), v("events"), v("cutoffs"),
             stageCells(), ms(v("vexil_s")), mb(v("vexil_peak_kb")), dominant(), v("vexil_same") }
  ' "$families"
  echo
  echo "## Growth"
  echo
  echo "Exponent k of a least-squares fit time ~ n^k over the sizes where the stage takes at least 1 ms"
  echo "(\"-\": fewer than two such sizes), and the same against the number of events."
  echo
  echo "| family | read | relation | searches | filter | total | total vs events |"
  echo "|---|---:|---:|---:|---:|---:|---:|"
  awk -F, "$helpers"'
    function fit(f, s,   i, n, sx, sy, sxx, sxy, x, y) {
      n = 0; sx = sy = sxx = sxy = 0
      for (i = 1; i <= count[f]; i++) {
        y = t[f, i, s]; if (y < 0.001) continue
        x = log(s == "events" ? ev[f, i] : size[f, i]); y = log(y)
        n++; sx += x; sy += y; sxx += x * x; sxy += x * y
      }
      if (n < 2 || n * sxx - sx * sx == 0) return "-"
      return sprintf("%.1f", (n * sxy - sx * sy) / (n * sxx - sx * sx))
    }
    NR == 1 { header(); next }
    {
      f = v("family"); if (!(f in count)) order[++families] = f
      i = ++count[f]; size[f, i] = v("n"); ev[f, i] = v("events")
      t[f, i, "read"] = v("read_s"); t[f, i, "relation"] = v("relation_s"); t[f, i, "searches"] = v("searches_s")
      t[f, i, "filter"] = v("filter_s"); t[f, i, "total"] = v("total_s"); t[f, i, "events"] = v("total_s")
    }
    END {
      for (k = 1; k <= families; k++) {
        f = order[k]
        printf "| %s | %s | %s | %s | %s | %s | %s |\n", f, fit(f, "read"), fit(f, "relation"), fit(f, "searches"),
               fit(f, "filter"), fit(f, "total"), fit(f, "events")
      }
    }
  ' "$families"
  echo
  echo "## Engines"
  echo
  echo "The same computation with engine 1 (MiniSat) and engine 2 (CaDiCaL). Ratio: engine 2's time over engine 1's"
  echo "for the two stages that use an engine (searches and filter). \"same\": both give the same printed records."
  echo
  echo "| input | MiniSat searches | MiniSat filter | CaDiCaL searches | CaDiCaL filter | ratio | MiniSat peak MB | CaDiCaL peak MB | same |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---|"
  awk -F, "$helpers"'NR == 1 { header(); next } { printf "| %s %s | %s |\n", v("family"), v("n"), engineCells() }' "$families"
  if [ -f "$corpus" ] && [ "$(wc -l < "$corpus")" -gt 1 ]; then
    awk -F, "$helpers"'NR == 1 { header(); next } { printf "| %s | %s |\n", v("input"), engineCells() }' "$corpus"
    echo
    echo "## Corpus"
    echo
    echo "Real controllers. \"expected\": engine 1's records equal the expected standard output shipped with the file."
    echo "Error level 2: the labels have an error, so nothing is searched."
    echo
    echo "| input | conditions | events | cut-offs | error level | searched | before | after | read | relation | searches | filter | total | peak MB | dominant | expected |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|"
    awk -F, "$helpers"'NR == 1 { header(); next }
      { printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", v("input"), v("conditions"), v("events"),
               v("cutoffs"), v("error_level"), stageCells(), ms(v("total_s")), mb(v("peak_kb")), dominant(),
               v("expected_same") }' "$corpus"
  fi
  echo
  if [ -s "$out/findings.txt" ]; then
    echo "## Findings"; echo; sed 's/^/    /' "$out/findings.txt"
  else
    echo "No differences: both engines and vexil printed the same records on every input."
  fi
} > "$out/summary.md"

# One panel per family, log-log, stage times against n; a free slot holds the key.
list=$(awk -F, 'NR > 1 && !seen[$1]++ { printf "%s ", $1 }' "$families")
columns=$(( ($(wc -w <<< "$list") + 1) / 2 ))
gnuplot <<EOF
set terminal pngcairo size $((columns * 460 + 80)),950 font "sans,10"
set output "$out/time.png"
set datafile separator ","
set datafile columnheaders
set format y "10^{%L}"
set style line 1 pt 7 ps 0.6 lw 1.5 lc rgb "#9400d3"
set style line 2 pt 5 ps 0.6 lw 1.5 lc rgb "#009e73"
set style line 3 pt 9 ps 0.7 lw 1.5 lc rgb "#56b4e9"
set style line 4 pt 11 ps 0.7 lw 1.5 lc rgb "#e69f00"
set style line 5 dt 2 lw 1.5 lc rgb "black"
set style line 6 pt 6 ps 1 lc rgb "gray40"
families = "$list"
count = words(families)
set multiplot layout 2,$columns title "vexil: stage times against size (engine 1 MiniSat; dashed: engine 2 CaDiCaL)"
mine(f) = strcol("family") eq f
x(f) = mine(f) ? column("n") : NaN
y(f, t) = mine(f) && t > 0 ? t : NaN
do for [k = 1:count] {
  f = word(families, k)
  set title f
  set logscale xy
  set grid
  set xlabel "size n"
  set ylabel "seconds"
  set yrange [1e-5:*]
  if (k == 1 && count % 2 == 0) { set key top left font "sans,9" } else { unset key }
  plot "$families" using (x(f)):(y(f, column("read_s"))) with linespoints ls 1 title "read", \
       "" using (x(f)):(y(f, column("relation_s"))) with linespoints ls 2 title "relation", \
       "" using (x(f)):(y(f, column("searches_s"))) with linespoints ls 3 title "searches", \
       "" using (x(f)):(y(f, column("filter_s"))) with linespoints ls 4 title "deadlock filter", \
       "" using (x(f)):(y(f, column("e2_searches_s") + column("e2_filter_s"))) with lines ls 5 title "CaDiCaL searches + filter", \
       "" using (x(f)):(y(f, column("vexil_s"))) with points ls 6 title "vexil wall time"
}
if (count % 2 == 1) {
  unset title; unset border; unset tics; unset xlabel; unset ylabel; unset grid; unset logscale
  set xrange [0:1]; set yrange [0:1]
  set key center center font "sans,12" spacing 1.5
  plot NaN with linespoints ls 1 title "read", NaN with linespoints ls 2 title "relation", \
       NaN with linespoints ls 3 title "searches", NaN with linespoints ls 4 title "deadlock filter", \
       NaN with lines ls 5 title "CaDiCaL searches + filter", NaN with points ls 6 title "vexil wall time"
}
unset multiplot
EOF
