#!/usr/bin/env python3
"""vantrel --xml against Python's expat on the internal DTD subset, one table of cases for each
production: element declarations and content models, attribute-list declarations, entity and
notation declarations, external identifiers and public-ID literals, comments and processing
instructions, parameter entities, conditional sections.

Usage: subset.py VANTREL

Each case is refused by both, or read by both to the same tree. A document that only expat reads
may be refused by vantrel only for an entity whose declaration it does not read (the message says
so), never otherwise.
"""

import os
import subprocess
import sys
import tempfile
import xml.parsers.expat

from xmltrees import abx_tree, expat_tree

VANTREL = sys.argv[1]
UNREAD = "is not declared in the document: its declaration would be in an external DTD or parameter entity"


def doc(subset, body="<a/>", prolog=""):
    return f"{prolog}<!DOCTYPE a [{subset}]>{body}"


SA = "<?xml version='1.0' standalone='yes'?>"

CASES = [
    # Element declarations: EMPTY, ANY, mixed content, children.
    doc("<!ELEMENT a EMPTY>"), doc("<!ELEMENT a ANY>"), doc("<!ELEMENT  a  ANY  >"), doc("<!ELEMENT a ANY EMPTY>"),
    doc("<!ELEMENT a empty>"), doc("<!ELEMENT a ANY"), doc("<!ELEMENT a b>"), doc("<!ELEMENT 1a ANY>"),
    doc("<!ELEMENT a(b)>"), doc("<!ELEMENT a()>"), doc("<!ELEMENTa ANY>"), doc("<!ELEMENT a ANY><!ELEMENT a ANY>"),
    doc("<!ELEMENT a (#PCDATA)>"), doc("<!ELEMENT a (#PCDATA)*>"), doc("<!ELEMENT a ( #PCDATA )>"),
    doc("<!ELEMENT a (#PCDATA|b)*>"), doc("<!ELEMENT a ( #PCDATA | b | c )* >"), doc("<!ELEMENT a (#PCDATA|b)>"),
    doc("<!ELEMENT a (#PCDATA)+>"), doc("<!ELEMENT a (#PCDATA|b) *>"), doc("<!ELEMENT a (#PCDATA|b*)*>"),
    doc("<!ELEMENT a (#PCDATA|(b))*>"), doc("<!ELEMENT a (#PCDATA|#PCDATA)*>"), doc("<!ELEMENT a (# PCDATA)>"),
    doc("<!ELEMENT a (#pcdata)>"), doc("<!ELEMENT a ((#PCDATA))>"), doc("<!ELEMENT a (b|#PCDATA)*>"),
    doc("<!ELEMENT a (b)>"), doc("<!ELEMENT a (b)+ >"), doc("<!ELEMENT a ( b )*>"), doc("<!ELEMENT a (b?,c*,d+)>"),
    doc("<!ELEMENT a (b|c|d)>"), doc("<!ELEMENT a ((b))>"), doc("<!ELEMENT a ((b,c)|(d|e)*)?>"),
    doc("<!ELEMENT a (b,(c|d)+,((e)))*>"), doc("<!ELEMENT a (b, (c) | d)?>"), doc("<!ELEMENT a (b,c|d)>"),
    doc("<!ELEMENT a (b c)>"), doc("<!ELEMENT a (b,)>"), doc("<!ELEMENT a (|b)>"), doc("<!ELEMENT a (b??)>"),
    doc("<!ELEMENT a (b)*+>"), doc("<!ELEMENT a (b ?)>"), doc("<!ELEMENT a (b) +>"), doc("<!ELEMENT a (1b)>"),
    doc("<!ELEMENT a (b>"), doc("<!ELEMENT a (b))>"), doc("<!ELEMENT a " + "(" * 200 + "b" + ")" * 200 + ">"),
    # Attribute-list declarations: types, enumerations, NOTATION, defaults.
    doc("<!ATTLIST a>"), doc("<!ATTLIST a >"), doc("<!ATTLIST a b CDATA #IMPLIED c CDATA #IMPLIED>"),
    doc("<!ATTLIST a b CDATA #IMPLIEDc CDATA #IMPLIED>"), doc("<!ATTLIST a b CDATA 'x'c CDATA #IMPLIED>"),
    doc("<!ATTLIST a b CDATA>"), doc("<!ATTLIST a b CDATA #DEFAULT 'x'>"), doc("<!ATTLIST a b cdata #IMPLIED>"),
    doc("<!ATTLIST a b WORD #IMPLIED>"), doc("<!ATTLIST 1a b CDATA #IMPLIED>"), doc("<!ATTLIST a 1b CDATA #IMPLIED>"),
    doc("<!ATTLIST a b ID #REQUIRED>"), doc("<!ATTLIST a b ID #FIXED 'x'>"), doc("<!ATTLIST a b IDREFS ' x  y ' >"),
    doc("<!ATTLIST a b ENTITY #IMPLIED c ENTITIES #IMPLIED d NMTOKEN ' n ' e NMTOKENS 'p  q' f IDREF #IMPLIED>"),
    doc("<!ATTLIST a b CDATA #FIXED'x'>"), doc("<!ATTLIST a b CDATA #FIXED 'x'>"), doc("<!ATTLIST a b CDATA #FIXED>"),
    doc("<!ATTLIST a b (x|y) #IMPLIED>"), doc("<!ATTLIST a b ( x | y ) 'y'>"), doc("<!ATTLIST a b (1|-x|.y) ' -x '>"),
    doc("<!ATTLIST a b (foo,bar) #IMPLIED>"), doc("<!ATTLIST a b (x y) #IMPLIED>"), doc("<!ATTLIST a b (x|) #IMPLIED>"),
    doc("<!ATTLIST a b () #IMPLIED>"), doc("<!ATTLIST a b (x)#IMPLIED>"), doc("<!ATTLIST a b (x|y) 'z'>"),
    doc("<!ATTLIST a b NOTATION (x|y) #IMPLIED>"), doc("<!ATTLIST a b NOTATION ( x ) 'x'>"),
    doc("<!ATTLIST a b NOTATION(x) #IMPLIED>"), doc("<!ATTLIST a b NOTATION (1) #IMPLIED>"),
    doc("<!ATTLIST a b NOTATION x #IMPLIED>"), doc("<!ATTLIST a b CDATA 'x' b CDATA 'y'>"),
    doc("<!ATTLIST a b CDATA 'x'><!ATTLIST a b CDATA 'y' c CDATA 'z'>"), doc("<!ATTLIST a b CDATA #IMPLIED b CDATA 'y'>"),
    doc("<!ATTLIST a b CDATA '<'>"), doc("<!ATTLIST a b CDATA '&#60;'>"), doc("<!ATTLIST a b CDATA 'a&amp'>"),
    doc("<!ATTLIST a b CDATA '&'>"), doc("<!ATTLIST a b CDATA '&#0;'>"), doc("<!ATTLIST a b CDATA '\t&#9;\n&#10;'>"),
    doc("<!ATTLIST a b CDATA '&undeclared;'>"), doc("<!ATTLIST a b CDATA '&e;'><!ENTITY e 'x'>"),
    doc("<!ENTITY e 'x&#32; y'><!ATTLIST a b CDATA '&e;' c NMTOKENS '&e;'>"),
    doc("<!ENTITY e SYSTEM 'x'><!ATTLIST a b CDATA '&e;'>"), doc("<!ENTITY e '<'><!ATTLIST a b CDATA '&e;'>"),
    doc("<!ENTITY e '&#38;#60;'><!ATTLIST a b CDATA '&e;'>"), doc("<!ATTLIST a xml:lang CDATA 'en'>"),
    doc("<!ATTLIST a b CDATA 'd'>", "<a b='given'/>"), doc("<!ATTLIST b c CDATA 'd'>", "<a><b/><b c='e'/></a>"),
    doc("<!ATTLIST a b CDATA #REQUIRED"),
    # Entity declarations and their values.
    doc("<!ENTITY e 'x'>", "<a>&e;</a>"), doc("<!ENTITY e \"x\" >", "<a>&e;</a>"), doc("<!ENTITY e>"),
    doc("<!ENTITY e 'x' 'y'>"), doc("<!ENTITY e 'x'"), doc("<!ENTITY% e 'x'>"), doc("<!ENTITY %e 'x'>"),
    doc("<!ENTITY 1e 'x'>"), doc("<!ENTITY a:b 'x'>", "<a>&a:b;</a>"), doc("<!ENTITY e '%'>"),
    doc("<!ENTITY e '&'>"), doc("<!ENTITY e '&x'>"), doc("<!ENTITY e '&#0;'>"), doc("<!ENTITY e '&#xD800;'>"),
    doc("<!ENTITY e '&undeclared;'>"), doc("<!ENTITY e 'a<b'>"), doc("<!ENTITY e 'a<b'>", "<a>&e;</a>"),
    doc("<!ENTITY e '&#38;amp;'>", "<a>&e;</a>"), doc("<!ENTITY e '&#38;'>", "<a>&e;</a>"),
    doc("<!ENTITY e '&#60;b/>'>", "<a>&e;</a>"), doc("<!ENTITY e 'first'><!ENTITY e 'second'>", "<a>&e;</a>"),
    doc("<!ENTITY lt '&#38;#60;'>", "<a>&lt;</a>"), doc("<!ENTITY e SYSTEM>"), doc("<!ENTITY e SYSTEM 'x'>"),
    doc("<!ENTITY e SYSTEM 'x#frag'>"), doc("<!ENTITY e SYSTEM 'x' NDATA n>"), doc("<!ENTITY e SYSTEM 'x' NDATA n >"),
    doc("<!ENTITY e SYSTEM 'x'NDATA n>"), doc("<!ENTITY e SYSTEM 'x' NDATA>"), doc("<!ENTITY e SYSTEM 'x' ndata n>"),
    doc("<!ENTITY e PUBLIC 'x'>"), doc("<!ENTITY e PUBLIC 'x' >"), doc("<!ENTITY e PUBLIC 'x' 'y'>"),
    doc("<!ENTITY e PUBLIC 'x''y'>"), doc("<!ENTITY e PUBLIC \"x\"'y'>"), doc("<!ENTITY e SYSTEM\"x\">"),
    doc("<!ENTITY % e 'x' NDATA n>"), doc("<!ENTITY % e SYSTEM 'x' NDATA n>"), doc("<!ENTITY % a:b ''>"),
    # Public identifiers: the characters they may hold, in either quote.
    doc("<!ENTITY e PUBLIC \"-//A B/C?D;E=F+G(H)I,J*K#L@M$N_O%P!Q:R/'\" 'x'>"), doc("<!ENTITY e PUBLIC '\r\n' 'x'>"),
    doc("<!ENTITY e PUBLIC 'a\tb' 'x'>"), doc("<!ENTITY e PUBLIC 'a{b' 'x'>"), doc("<!ENTITY e PUBLIC '[' 'x'>"),
    doc("<!ENTITY e PUBLIC 'a\"b' 'x'>"), doc("<!ENTITY e PUBLIC '\u00e9' 'x'>"), doc("<!ENTITY e PUBLIC 'a&b<c>' 'x'>"),
    "<!DOCTYPE a PUBLIC '[' 'x'><a/>", "<!DOCTYPE a PUBLIC 'x''y'><a/>", "<!DOCTYPE a SYSTEM'y'><a/>",
    "<!DOCTYPE a PUBLIC 'x'><a/>", "<!DOCTYPE a SYSTEM 'y' [<!ATTLIST a b CDATA 'x'>]><a/>",
    "<!DOCTYPE a SYSTEM 'y' [<!ENTITY e 'x'>]><a>&e;</a>", "<!DOCTYPE a SYSTEM 'y' [<!ENTITY e 'x'>]><a>&f;</a>",
    # Notation declarations.
    doc("<!NOTATION n SYSTEM 'x'>"), doc("<!NOTATION n SYSTEM 'x' >"), doc("<!NOTATION n PUBLIC 'x'>"),
    doc("<!NOTATION n PUBLIC 'x' >"), doc("<!NOTATION n PUBLIC 'x' 'y'>"), doc("<!NOTATION n PUBLIC 'x''y'>"),
    doc("<!NOTATION n PUBLIC '['>"), doc("<!NOTATION n SYSTEM>"), doc("<!NOTATION n PUBLIC>"), doc("<!NOTATION n>"),
    doc("<!NOTATION n 'x'>"), doc("<!notation n SYSTEM 'x'>"), doc("<!NOTATION 1n SYSTEM 'x'>"),
    # Comments and processing instructions in the subset.
    doc("<!-- c -->"), doc("<!---->"), doc("<!-- c - -->"), doc("<!-- a -- b -->"), doc("<!-- a --->"),
    doc("<!-- \x01 -->"), doc("<!-- c"), doc("<?pi?>"), doc("<?pi x?>"), doc("<?pi x ?>"), doc("<?pi?x?>"),
    doc("<?pi x"), doc("<?xml version='1.0'?>"), doc("<?XmL x?>"), doc("<?xml-x x?>"), doc("<?xmlx?>"),
    doc("<?1pi?>"), doc("<? pi?>"), doc("<?pi \x01?>"),
    # Other markup in the subset.
    doc("<![INCLUDE[<!ENTITY e 'x'>]]>"), doc("<![IGNORE[x]]>"), doc("<!>"), doc("junk"), doc("<a/>"),
    doc("<!ENTITY e 'x'>]"), doc("<!ENTITY e 'x'>", "<a/>", "") + "", "<!DOCTYPE a [<!ENTITY e 'x'>] ><a/>",
    "<!DOCTYPE a [<!ENTITY e 'x'>]x><a/>", "<!DOCTYPE a [<!ENTITY e 'x'>", "<!DOCTYPE a [\v]><a/>",
    # Parameter entities: declared, referenced between declarations, expanded.
    doc("<!ENTITY % p '<!ENTITY e \"x\">'>%p;", "<a>&e;</a>"), doc("<!ENTITY % p '<!ENTITY e \"x\">'> %p; ", "<a>&e;</a>"),
    doc("<!ENTITY % p '<!ATTLIST a b CDATA \"d\">'>%p;"), doc("<!ENTITY % p '<!ELEMENT a ANY>'>%p;%p;"),
    doc("<!ENTITY % p ''>%p;%p;"), doc("<!ENTITY % p ' '>%p;"), doc("<!ENTITY % p '<!-- c --><?pi?>'>%p;"),
    doc("<!ENTITY % p \"<!ENTITY e '&#60;b/>'>\">%p;", "<a>&e;</a>"),
    doc("<!ENTITY % p \"<!ATTLIST a b CDATA '&#38;#60;'>\">%p;"), doc("<!ENTITY % p '&#60;!ENTITY e \"x\">'>%p;", "<a>&e;</a>"),
    doc("<!ENTITY % q '<!ENTITY e \"z\">'><!ENTITY % p '&#37;q;'>%p;", "<a>&e;</a>"),
    doc("<!ENTITY % p '<!ENTITY e \"x\">'>%p;<!ENTITY e 'y'>", "<a>&e;</a>"),
    doc("<!ENTITY % p '<!ENTITY e \"x\">'><!ENTITY % p '<!ENTITY e \"y\">'>%p;", "<a>&e;</a>"),
    doc("<!ENTITY % p \"<!ATTLIST a b CDATA '&e;'>\"><!ENTITY e 'v'>%p;"),
    doc("<!ENTITY % p 'x'>%p;"), doc("<!ENTITY % p ']'>%p;"), doc("<!ENTITY % p '<!ELEMENT a ANY'>%p;>"),
    doc("<!ENTITY % p \"<!ENTITY e 'x'\"><!ENTITY % q '>'>%p;%q;"), doc("<!ENTITY % p '<!-- x'><!ENTITY % q '-->'>%p;%q;"),
    doc("<!ENTITY % p '<![INCLUDE[<!ENTITY e \"x\">]]>'>%p;"), doc("<!ENTITY % p '<![IGNORE[ x ]]>'>%p;"),
    doc("<!ENTITY % p '<?xml version=\"1.0\"?>'>%p;"), doc("<!ENTITY % p '<!ENTITY e PUBLIC \"[\" \"x\">'>%p;"),
    doc("<!ENTITY % p '<!ENTITY e \"&#37;\">'>%p;"), doc("<!ENTITY % p '<!ENTITY e \"x\">]><a/>'>%p;"),
    doc("<!ENTITY % p 'ANY'><!ELEMENT a %p;>"), doc("<!ENTITY % q 'x'><!ENTITY e '%q;'>"), doc("<!ENTITY % p '%p;'>"),
    doc("<!ENTITY % p '&#37;p;'>%p;"), doc("<!ENTITY % p '&#37;q;'><!ENTITY % q '&#37;p;'>%p;"),
    doc("<!ENTITY % p 'x'> % p;"), doc("<!ENTITY % p 'x'>%p"), doc("%p;"), doc("%p;<!ENTITY e 'x'>", "<a>&e;</a>"),
    doc("%p;", "<a/>", SA), doc("<!ENTITY % p SYSTEM 'p.ent'>"), doc("<!ENTITY % p SYSTEM 'p.ent'>%p;"),
    doc("<!ENTITY % p SYSTEM 'p.ent'>%p;<!ENTITY late 'x'>", "<a>&late;</a>"),
    doc("<!ENTITY % p SYSTEM 'p.ent'>%p;<!ATTLIST a b CDATA 'x'>"),
    doc("<!ENTITY % p SYSTEM 'p.ent'>%p;<!ATTLIST a b CDATA '&f;'>"),
    doc("<!ENTITY % p SYSTEM 'p.ent'>%p;<!ELEMENT a (b,|c)>"),
    doc("<!ENTITY % p SYSTEM 'p.ent'>%p;<!ENTITY late 'x'>", "<a>&late;</a>", SA),
    doc("<!ENTITY % p SYSTEM 'p.ent'>%p;<!ATTLIST a b CDATA 'x'>", "<a/>", SA),
    doc("<!ENTITY % p '<!ENTITY e \"x\">'><!ENTITY % q '%p;'>%q;"),
    # A standalone document may not use an entity that a parameter entity declares.
    doc("<!ENTITY % p '<!ENTITY e \"x\">'>%p;", "<a>&e;</a>", SA),
    doc("<!ENTITY % p '<!ENTITY e \"x\">'>%p;", "<a b='&e;'/>", SA),
    doc("<!ENTITY % p '<!ENTITY e \"x\"><!ATTLIST a b CDATA \"&e;\">'>%p;", "<a/>", SA),
    doc("<!ENTITY % p '<!ENTITY e \"x\">'>%p;<!ENTITY f '&e;'>", "<a>&f;</a>", SA),
    doc("<!ENTITY % p '<!ENTITY e \"x\">'>%p;<!ATTLIST a b CDATA '&e;'>", "<a/>", SA),
]


def verdict(scratch, data):
    source, target = os.path.join(scratch, "in.xml"), os.path.join(scratch, "out.abx")
    with open(source, "wb") as f:
        f.write(data)
    result = subprocess.run([VANTREL, "--xml", source, target], capture_output=True)
    if result.returncode != 0:
        return None, result.stderr.decode("utf-8", "replace").strip()
    with open(target, "rb") as f:
        return abx_tree(f.read()), ""


failures = []
with tempfile.TemporaryDirectory() as scratch:
    for case in CASES:
        data = case.encode("utf-8")
        try:
            expected, expat_error = expat_tree(data), ""
        except xml.parsers.expat.ExpatError as error:
            expected, expat_error = None, str(error)
        tree, error = verdict(scratch, data)
        if tree is not None and expected is None:
            failures.append(f"{case!r}: expat refuses it ({expat_error}), vantrel --xml reads it")
        elif tree is None and not (error.startswith("Error: ") and " at line " in error):
            failures.append(f"{case!r}: refused without a position: {error!r}")
        elif tree is None and expected is not None and UNREAD not in error:
            failures.append(f"{case!r}: expat reads it, vantrel --xml refuses it: {error}")
        elif tree is not None and tree != expected:
            failures.append(f"{case!r}: trees differ\n  expat:   {expected}\n  vantrel: {tree}")

for failure in failures:
    print(failure)
print(f"{len(CASES) - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
