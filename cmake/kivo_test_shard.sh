#!/usr/bin/env bash
# Runs one shard of a Qt Test executable: of its test rows (function:tag, or
# the function where it has no rows), in the order it lists them, those whose
# place in the list modulo COUNT is INDEX - 1. The COUNT shards together run
# every row once.
#   kivo_test_shard.sh INDEX COUNT executable
set -uo pipefail

index=$1
count=$2
exe=$3
if ! listing=$("$exe" -datatags); then
    echo "kivo_test_shard: $exe -datatags failed" >&2
    exit 1
fi
rows=()
place=0
while read -r _ function tag; do
    [ -n "$function" ] || continue
    if [ $((place % count)) -eq $((index - 1)) ]; then
        rows+=("${function}${tag:+:$tag}")
    fi
    place=$((place + 1))
done <<<"$listing"
if [ ${#rows[@]} -eq 0 ]; then
    echo "kivo_test_shard: no rows for shard $index of $count in $exe ($place rows)" >&2
    exit 1
fi
exec "$exe" "${rows[@]}"
