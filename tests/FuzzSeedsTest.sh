#!/usr/bin/env bash
# Every fuzz seed is what it stands for: each text converts (fuzz/seeds.sh stops otherwise) and
# each stream decodes, the typed one to the values its bytes spell.
#   FuzzSeedsTest.sh SCRATCH-DIR VANTREL PELORIN
set -euo pipefail
dir=$1 vantrel=$2 pelorin=$3
bash "$(dirname "$0")/../fuzz/seeds.sh" "$dir" "$vantrel"
for stream in "$dir"/abx/*.abx; do
    "$pelorin" "$stream" "${stream%.abx}.txt" 2>/dev/null || { echo "$stream does not decode" >&2; exit 1; }
done
# A name given twice keeps its first place and takes the later value.
expected='<a n="false" s="ff" i="1000" h="3.141593" b="true" l="-9223372036854775808" w="1.000000">hi</a>'
typed=$(cat "$dir/abx/typed.txt")
[ "$typed" = "$expected" ] || { printf 'typed.abx decodes to\n%s\nnot\n%s\n' "$typed" "$expected" >&2; exit 1; }
echo "$(find "$dir/abx" -name '*.abx' | wc -l) seed streams decode"
