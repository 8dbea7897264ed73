#!/usr/bin/env bash
# Writes the fuzz targets' seeds into DIR (xml/, abx/ and the XML mode's dtd/), the streams
# converted by VANTREL:
#   bash fuzz/seeds.sh DIR VANTREL
set -euo pipefail
seeds=$1
vantrel=$2
# Seeds: a few documents that between them use every construct of the text format, and their
# binary streams, plus one stream with every typed attribute value and the passed-over tokens.
rm -rf "$seeds"
mkdir -p "$seeds/xml" "$seeds/abx"
n=0
xml() { n=$((n + 1)); printf '%s' "$1" >"$seeds/xml/$n.xml"; }
xml '<a/>'
xml '<?xml version='"'"'1.0'"'"' encoding='"'"'utf-8'"'"' standalone='"'"'yes'"'"' ?>
<map>
    <int name="volume" value="7" />
    <string name="user">anna</string>
    <boolean name="on" value="true" />
</map>
'
xml '<!-- lead --><a x="1" y='"'"'two words'"'"' x="3"><b/>hi<![CDATA[ 1 < 2 ]]><!-- c -->  <c>t</c>
  tail &amp; caf'$'\xc3\xa9''</a>'
xml '<r><a><b><c><d/></c></b></a><a><b/></a><e f="&lt;"/></r>'
xml '<a b='"'"'x>y'"'"'c="1"><z	q="2"/></a >'
xml '<packages><package name="com.example" codePath="/data/app/x" flags="0"><sigs count="1"><cert index="0" key="3082"/></sigs><perms/></package></packages>'
# The XML mode's seeds: the fixtures of the comparison with expat, and internal subsets with
# every kind of declaration and parameter entities.
mkdir -p "$seeds/dtd"
cp "$(dirname "$0")"/../tests/xml/fixtures/*.xml "$seeds/dtd/"
dtd() { n=$((n + 1)); printf '%s' "$1" >"$seeds/dtd/$n.xml"; }
dtd '<?xml version="1.0" standalone="yes"?>
<!DOCTYPE a [
  <!ELEMENT a ((b,c)|(d|e)*)?>
  <!ELEMENT b (#PCDATA|c)*>
  <!ATTLIST a x CDATA "d" y (p|q) "p" z NOTATION (n) #IMPLIED t NMTOKENS #FIXED " 1  2 ">
  <!ENTITY % decl "<!ENTITY e &#39;E&#38;#60;b/>&#39;>">
  %decl;
  <!ENTITY % chain "&#37;decl;">
  %chain;
  <!NOTATION n PUBLIC "-//x//EN" "n.txt">
  <!ENTITY u SYSTEM "u.bin" NDATA n>
  <!-- comment --><?pi data?>
]>
<a>&e;<b y="q">&lt;&#233;</b></a>'
dtd '<!DOCTYPE a SYSTEM "a.dtd" [<!ENTITY % p SYSTEM "p.ent">%p;<!ENTITY late "x"><!ATTLIST a b CDATA "&late;">]><a/>'
for file in "$seeds"/xml/*.xml; do
    "$vantrel" "$file" "$seeds/abx/$(basename "$file" .xml).abx" >/dev/null
done
# START_TAG a; ATTRIBUTE of every value type; junk kinds 9 with STRING, INTERNED_STRING and INT;
# TEXT; END_TAG; preceded by junk ahead of START_DOCUMENT. The pieces go in through %b, which turns
# their escapes into bytes as the format string's own are.
printf '\x41\x42\x58\x00\x24\x00\x01\x6a\x45\x00\x01\x00\x10\x32\xff\xff\x00\x01\x61%b%b%b%b\x33\x00\x00\x11' \
    '\x1f\xff\xff\x00\x01\x6e\x2f\xff\xff\x00\x01\x73\x00\x01\x76\x3f\xff\xff\x00\x01\x69\xff\xff\x00\x01\x77' \
    '\x4f\xff\xff\x00\x01\x68\x00\x02\x00\xab\x5f\xff\xff\x00\x01\x62\x00\x03\x61\x62\x63\x6f\x00\x01\xff\xff\xff\xfe' \
    '\x7f\x00\x02\x00\x00\x00\xff\x8f\xff\xff\x00\x01\x6c\x80\x00\x00\x00\x00\x00\x00\x00\x9f\x00\x03\x00\x00\x00\x00\x00\x00\x10\x00' \
    '\xaf\x00\x04\x3f\x80\x00\x00\xbf\x00\x05\x40\x09\x21\xfb\x54\x44\x2d\x18\xcf\x00\x06\xdf\x00\x01\x09\x29\x00\x01\x41\x39\x00\x00\x69\x00\x00\x00\x01\x24\x00\x02\x68\x69' \
    >"$seeds/abx/typed.abx"
