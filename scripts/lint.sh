#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over every source of the tree (`make lint`):
#
#   scripts/lint.sh <build folder> [jobs] [file regex]
#
# The build folder is configured with clang, tests, benchmarks and fuzz targets on, for its
# compile_commands.json only: nothing is built. Every source it lists (the packages, tests/,
# bench/ and fuzz/) is checked, with our headers through them. Prints a progress count, then every
# finding once (a header's findings come from each source that includes it) and fails on any.
set -uo pipefail

build=${1:?usage: lint.sh <build folder> [jobs] [file regex]}
jobs=${2:-$(nproc)}
only=${3:-}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

mkdir -p "$build"
if ! CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARRY_TESTS=ON -DPARRY_BENCH=ON \
    -DPARRY_FUZZ=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${CMAKE_FLAGS:-} > "$build/configure.log" 2>&1; then
  cat "$build/configure.log"
  echo "Configuring $build failed (log: $build/configure.log)."
  exit 1
fi

# CMake writes one `"file": "<path>",` line per entry; cmake/empty.cpp stands in for a package
# without sources.
mapfile -t files < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
  grep -v '/cmake/empty\.cpp$' | grep -E -- "${only:-.}" | sort -u)
total=${#files[@]}
if [ "$total" -eq 0 ]; then
  echo "No sources to check in $build/compile_commands.json${only:+ matching \"$only\"}."
  exit 1
fi

logs="$build/lint"
rm -rf "$logs"
mkdir -p "$logs"
if [ -t 1 ]; then width=$(tput cols 2>/dev/null || echo 80); else width=0; fi

# Each job writes its output to a log of its own and prints one line when its file is done, so the
# counter below sees whole lines only.
start=$SECONDS
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -I{} bash -c 'f=$1; log=$2/$(echo "${f#$3/}" | tr / _).log
    if clang-tidy-14 -p "$4" --quiet "$f" > "$log" 2>&1; then rm -f "$log"; echo "ok ${f#$3/}"; else echo "FAIL ${f#$3/}"; fi' \
    lint {} "$logs" "$root" "$build" |
  awk -v total="$total" -v width="$width" '{
      n++; line = sprintf("[%d/%d] %s %s", n, total, ($1 == "ok" ? "checked" : "findings in"), $2)
      if (width) printf "\r\033[K%s", substr(line, 1, width - 1); else print line
      fflush() }
    END { if (width) printf "\r\033[K" }'

failed=$(find "$logs" -name '*.log' | wc -l)
elapsed=$((SECONDS - start))
if [ "$failed" -eq 0 ]; then
  echo "clang-tidy: $total sources, no findings ($elapsed s)."
  exit 0
fi

# Every finding once, with our paths instead of the build folder's include roots.
findings=$(cat "$logs"/*.log | grep -E '^/[^ ]*:[0-9]+:[0-9]+: (warning|error): ' |
  sed -e "s#^$root/$build/include-roots/[^/]*/##" -e "s#^$(realpath "$build")/include-roots/[^/]*/##" -e "s#^$root/##" -e 's/,-warnings-as-errors\]$/]/' | sort -u)
if [ -z "$findings" ]; then
  cat "$logs"/*.log
else
  echo "$findings"
  echo
  echo "By check:"
  echo "$findings" | grep -o '\[[^]]*\]$' | sort | uniq -c | sort -rn
fi
echo
echo "clang-tidy: findings in $failed of $total sources ($elapsed s; each source's full output in $logs/)."
echo "Fix them; for a false positive, add NOLINT(<check>) on the line with the reason beside it."
exit 1
