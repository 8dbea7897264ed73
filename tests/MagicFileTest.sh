#!/bin/sh
# file(1) with abx.magic names a stream that vantrel wrote, and its MIME type, and not the XML
# text it came from.
#   MagicFileTest.sh MAGIC SCRATCH-DIR VANTREL-COMMAND...
# Exits with 77 (skipped) where file(1) is not installed.
set -eu
magic=$1
dir=$2
shift 2
command -v file >/dev/null || { echo "file(1) is not installed"; exit 77; }
mkdir -p "$dir"
printf '<settings version="1"><setting name="a" value="0" /></settings>\n' >"$dir/in.xml"
"$@" "$dir/in.xml" "$dir/out.abx" >/dev/null
abx=$(file -b -m "$magic" "$dir/out.abx")
xml=$(file -b -m "$magic" "$dir/in.xml")
mime=$(file -b --mime-type -m "$magic" "$dir/out.abx")
xmlMime=$(file -b --mime-type -m "$magic" "$dir/in.xml")
echo "out.abx: $abx, $mime"
echo "in.xml: $xml, $xmlMime"
[ "$abx" = "Android Binary XML" ] && [ "$xml" != "$abx" ] &&
    [ "$mime" = application/x-android-binary-xml ] && [ "$xmlMime" != "$mime" ]
