#!/usr/bin/env bash
# Every benchmark target of the meters' pages, dropdowns, status items and stores, one row for each
# benchmark: the target, the benchmark, the figure before (from the earlier measurements noted
# beside it), and now: the median and the largest of REPS repetitions, pinned to one core, with the
# load when it ran. The status-item updates as a panel gets them run on a private X server and
# session bus (Tallyvane/tests/private-desktop.sh); the rest offscreen.
#   bench/run-targets.sh [CORE (default 7)] [REPS (default 7)] [FILTER: only rows whose benchmark matches]
#   BENCH names the benchmark folder (default build/release/bench).
set -euo pipefail
core=${1:-7}
reps=${2:-7}
only=${3:-}
bench=${BENCH:-build/release/bench}
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/Tallyvane/tests/wait-for.sh"
source "$here/Tallyvane/tests/private-desktop.sh"
private_work run-targets
desktop_up=

# row TARGET PROGRAM FILTER BEFORE [panel] [FIGURE]
# FIGURE names the counter that is the row's figure (a benchmark whose iterations hold more than the
# work the target is about, as the probe refresh's wall time holds its waits); default its time.
row() {
  local target=$1 program=$2 filter=$3 before=$4 where=${5:-} figure=${6:-}
  [[ -z $only || $program/$filter =~ $only ]] || return 0
  local load json=$work/result.json
  load=$(cut -d' ' -f1 /proc/loadavg)
  if [[ $where == panel ]]; then
    if [[ -z $desktop_up ]]; then
      private_buses && private_display
      desktop_up=1
    fi
    QT_QPA_PLATFORM=xcb taskset -c "$core" "$bench/$program" --benchmark_filter="$filter" \
      --benchmark_repetitions="$reps" --benchmark_format=json >"$json" 2>/dev/null
  else
    env -u QT_QPA_PLATFORM -u DISPLAY taskset -c "$core" "$bench/$program" --benchmark_filter="$filter" \
      --benchmark_repetitions="$reps" --benchmark_format=json >"$json" 2>/dev/null
  fi
  load="$load–$(cut -d' ' -f1 /proc/loadavg)"
  python3 - "$json" "$target" "$before" "$load" "$figure" <<'PY'
import json, statistics, sys
path, target, before, load, figure = sys.argv[1:]
runs = {}
for b in json.load(open(path))["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    runs.setdefault(b["run_name"], []).append(b)
shown = ("p50_ms", "p99_ms", "wall_ms", "wall_us", "images", "draws", "dpr", "longest_median_ms",
         "longest_cpu_p99_ms", "over_1ms")
for name, reps in runs.items():
    if any(r.get("error_occurred") for r in reps):
        print(f"| {target} | {name} | {before} | error: {reps[0].get('error_message', '')} | | {load} |")
        continue
    if figure:
        if figure not in reps[0]:
            print(f"| {target} | {name} | {before} | error: no counter {figure} | | {load} |")
            continue
        unit = figure.rsplit("_", 1)[-1] if "_" in figure else ""
        times = [r[figure] for r in reps]
        name += f" ({figure})"
    else:
        unit = reps[0]["time_unit"]
        times = [r["real_time"] for r in reps]
    extra = ", ".join(f"{c} {statistics.median(r[c] for r in reps):.3g}" for c in shown
                      if c in reps[0] and c != figure)
    print(f"| {target} | {name} | {before} | {statistics.median(times):.3g} {unit} | {max(times):.3g} {unit}"
          f"{' (' + extra + ')' if extra else ''} | {load} |")
PY
}

echo "core $core, $reps repetitions, $(date -u '+%F %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| target | benchmark | before | median | max | load |"
echo "|---|---|---|---|---|---|"
# The charts (area, line: 10,000 points; new content before each paint).
row "area chart ≤ 4 ms" TallyvaneChartsPaintBench 'BM_PaintArea10000' "5.2–5.9 ms; 2.49–2.57 ms new content"
row "line chart ≤ 4 ms" TallyvaneChartsPaintBench 'BM_PaintLine10000' "3.4–3.5 ms"
# Weather.
row "client lock per persist, full cache ≤ 5 ms" WeatherCoreFetchBench 'lockHeldByPersist' "2.1–2.6 ms"
row "forecast, warm memo ≤ 1 ms" TallyvaneWeatherWidgetsStatusBench 'BM_WeatherStoreForecastWarmMemo' "—"
row "forecast, cold ≤ 1.5 ms" TallyvaneWeatherWidgetsStatusBench 'BM_WeatherStoreForecastCold' "—"
row "weather 2-s update, unchanged ≤ 20 µs" TallyvaneWeatherWidgetsStatusBench 'BM_StatusUpdateUnchanged' "—"
row "weather 2-s update, redraw ≤ 1 ms" TallyvaneWeatherWidgetsStatusBench 'BM_StatusUpdateRedraw$' "—"
row "weather redraw as the panel gets it ≤ 1 ms" TallyvaneWeatherWidgetsStatusBench 'BM_StatusUpdateRedrawToPanel' "none (new)" panel
row "forecast.json main thread per fetch ≤ 2 ms" TallyvaneWeatherWidgetsStatusBench 'BM_ForecastFileMainThreadPerFetch' "4.45–4.49 ms back to back"
row "weather dropdown snapshot ≤ 2 ms" TallyvaneWeatherWidgetsStatusBench 'BM_DropdownSnapshot' "0.63–0.76 ms"
row "weather dropdown open ≤ 50 ms" TallyvaneWeatherWidgetsStatusBench 'BM_DropdownOpen' "8.8–10.2 ms"
row "lanes chart 240 points with hover ≤ 4 ms" TallyvaneWeatherPageBench 'BM_LanesChart240WithHover' "15.7–19.7 ms, then 2.98 ms"
row "weather page minute reload ≤ 1 ms" TallyvaneWeatherPageBench 'BM_PageMinuteReload' "0.28–0.48 ms"
row "weather page full redraw ≤ 16 ms" TallyvaneWeatherPageBench 'BM_PageFullRedraw' "7–9.5 ms"
row "weather page new forecasts ≤ 4 ms" TallyvaneWeatherPageBench 'BM_PageNewForecasts' "—"
row "forecast CSV 240 rows ≤ 5 ms" TallyvaneWeatherPageBench 'BM_ForecastCsv240' "2.1–2.6 ms"
# Bandwidth.
row "traffic pass ≤ 100 µs" TallyvaneBandwidthStoreBench '^trafficPass' "96.6 µs"
row "updateApps at 100,000 buckets ≤ 0.5 ms" TallyvaneBandwidthStoreBench '^updateApps' "529 µs"
row "currentRate ≤ 5 µs" TallyvaneBandwidthStoreBench '^currentRate' "31 ns"
row "save() main-thread share ≤ 5 ms" TallyvaneBandwidthStoreBench '^saveMainThread' "0.51 ms"
row "24-hour bucketing of 60,000 samples ≤ 0.5 ms" TallyvaneBandwidthWidgetsMenuBench '^dayBuckets' "263–295 µs"
row "bandwidth dropdown redraw per publish ≤ 5 ms (one core)" TallyvaneBandwidthWidgetsMenuBench '^dropdownRedraw' "4.66–6.17 ms wall at 2x"
QT_SCALE_FACTOR=2 row "whole publish with the bandwidth dropdown open at 2x" TallyvaneBandwidthWidgetsMenuBench \
  '^publishWithDropdownOpen' "none (new)"
row "bandwidth 2-s update, unchanged" TallyvaneBandwidthWidgetsMenuBench '^trayUpdateUnchanged' "none (new)"
row "bandwidth 2-s update as the panel gets it ≤ 1 ms" TallyvaneBandwidthWidgetsMenuBench '^trayUpdateToPanel' "none (new)" panel
row "application rows every 5 s at 200,000 buckets ≤ 2 ms" TallyvaneBandwidthPageBench 'BM_RowKeeperEveryFiveSeconds' "0.14–0.17 ms; 1.99–3.09 ms after a save"
row "30-day volume chart ≤ 4 ms" TallyvaneBandwidthPageBench 'BM_PaintThirtyDayVolume' "2.76–2.80 ms"
row "bandwidth page new pass ≤ 4 ms" TallyvaneBandwidthPageBench 'BM_NewPass' "1.0–1.2 ms; whole page (/2) 4.08–4.54 ms"
row "traffic-history chart per publish / hover ≤ 4 ms" TallyvaneBandwidthDashboardHistoryBench 'BM_' "—"
# System.
row "sampler pass + merge + archive ≤ 200 µs" TallyvaneSystemWidgetsItemBench 'BM_SystemPassMainThread' "165 µs"
row "system item signature ≤ 20 µs" TallyvaneSystemWidgetsItemBench 'BM_SystemItemSignature' "0.56–1.24 µs"
row "system 2-s update, unchanged" TallyvaneSystemWidgetsItemBench 'BM_SystemTrayUpdateUnchanged' "1.54 µs"
row "system 2-s update as the panel gets it ≤ 1 ms" TallyvaneSystemWidgetsItemBench 'BM_SystemTrayUpdateToPanel' "none (new)" panel
row "system dropdown redraw ≤ 5 ms" TallyvaneSystemWidgetsItemBench 'BM_SystemDropdownRedraw' "1.18 ms"
row "system page publish with layout and paint ≤ 8 ms (week, 200 apps)" TallyvaneSystemPageBench 'BM_PageRedrawWeek200Apps/[0-9]+/[23]/' "9.6–15.8 ms; 13.8–21.6 ms both"
row "gap-run charts ≤ 4 ms" TallyvaneSystemPageBench 'BM_HistoryChartPaintGapRuns' "0.26–0.47 ms"
row "per-app CPU chart of a week ≤ 4 ms" TallyvaneSystemPageBench 'BM_CPUStackPaintWeek' "2.1–3.2 ms"
row "measurements CSV of 100,000 lines ≤ 200 ms" TallyvaneSystemAnalysisMeasurementsBench 'BM_MeasurementsSave' "71.8 ms wall"
# Overview.
row "full briefing ≤ 10 ms median and p99" TallyvaneOverviewBriefingBench '^fullBriefing' "p50 3.9–5.4, p99 13.9–14.4 ms"
row "probe refresh main-thread stretch ≤ 1 ms" TallyvaneOverviewPageProbesBench 'BM_' "p99 2.89 ms wall" "" \
  longest_p99_ms
row "briefing applied to a shown page in place" TallyvaneOverviewPageBench '^briefingOnShownPage' "4.4 ms wall"
# Models.
row "cycle chart 9 × 3,400 points ≤ 4 ms" TallyvaneModelsPageBench 'BM_CycleChartPaintNewContent' "1.5–1.7 ms"
row "where it went per redraw ≤ 10 ms" TallyvaneModelsPageBench 'BM_WhereItWentRedraw' "5.2–6.3 ms"
row "models analysis full redraw, 150,000 rows ≤ 16 ms" TallyvaneModelsAnalysisRedrawBench 'BM_Redraw' "—"
row "models analysis new reading ≤ 16 ms" TallyvaneModelsAnalysisRedrawBench 'BM_NewReadingArrives' "153 ms (full reload)"
row "ModelInsights.make over 150,000 rows ≤ 10 ms" TallyvaneModelsStoreBench '^insights' "—"
row "record on a readings change ≤ 5 ms" TallyvaneModelsStoreBench '^record' "19.4–44 ms with the writer busy"
row "models dropdown reload with the store ≤ 20 ms" TallyvaneModelsWidgetsStoreBench 'BM_ModelsDropdownReloadWithStore' "3.64 / 5.11 ms"
row "models dropdown chart 3 × 1,400 ≤ 4 ms" TallyvaneModelsWidgetsMenuBench '^chartPaint' "—"
row "models 2-s update ≤ 1 ms" TallyvaneModelsWidgetsStoreBench 'BM_ModelsStatusUpdate' "—"
