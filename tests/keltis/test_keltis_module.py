"""keltis's edits of a small typed store against the Python module's view of the same edit, made
through its API: both give the same document, with the same types."""

import os
import subprocess
import tempfile

import pytest

import abx


def typed_store():
    root = abx.Element("packages")
    version = abx.Element("version")
    version.set("sdkVersion", 33, type="INT")
    version.set("fingerprint", "abc")
    root.append(version)
    for name, flags, enabled in (("com.a", 0x1F, True), ("com.b", 0, False)):
        package = abx.Element("package")
        package.set("name", name)
        package.set("flags", flags, type="INT_HEX")
        package.set("enabled", enabled)
        package.set("installer", "com.android.vending", type="INTERNED_STRING")
        package.set("ft", 0x1760F1F3125, type="LONG_HEX")
        root.append(package)
    perm = abx.Element("perm")
    perm.set("name", "android.permission.X", type="INTERNED_STRING")
    root[1].append(perm)
    return abx.serialize(root)


def add_perm(root):
    perm = abx.Element("perm")
    perm.set("name", "android.permission.Y", type="INTERNED_STRING")
    perm.set("granted", True)
    root[1].append(perm)


def set_all_enabled(root):
    for package in root.findall("package"):
        package.attrib["enabled"] = True


CASES = [
    (["set", "version/@sdkVersion", "34"], lambda root: root[0].set("sdkVersion", 34)),
    (["set", "package[@name='com.a']/@flags", "ff"], lambda root: root[1].set("flags", 0xFF)),
    (["set", "package[1]/@enabled", "false"], lambda root: root[1].set("enabled", False)),
    (["set", "package[last()]/@ft", "ffffffffffffffff"], lambda root: root[2].set("ft", 2**64 - 1)),
    (["set", "--type", "STRING", "package[1]/@flags", "x"], lambda root: root[1].set("flags", "x", type="STRING")),
    (["set", "//perm/@name", "android.permission.Z"], lambda root: root[1][0].set("name", "android.permission.Z")),
    (["set", "--all", "*/@enabled", "true"], set_all_enabled),
    (["delete", "package[2]"], lambda root: root.remove(root[2])),
    (["delete", "package[1]/@installer"], lambda root: root[1].attrib.__delitem__("installer")),
    (["add", "package[1]", "perm", "name=android.permission.Y:INTERNED_STRING", "granted=true:BOOLEAN"], add_perm),
]


def same_document(a, b):
    pending = [(a, b)]
    while pending:
        x, y = pending.pop()
        assert (x.tag, dict(x.attrib), dict(x.types)) == (y.tag, dict(y.attrib), dict(y.types))
        assert len(x) == len(y)
        pending.extend(zip(list(x), list(y)))


@pytest.mark.parametrize("args,edit", CASES, ids=[" ".join(c[0]) for c in CASES])
def test_keltis_and_the_module_make_the_same_edit(args, edit):
    original = typed_store()
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "store.abx")
        with open(path, "wb") as f:
            f.write(original)
        subprocess.run([os.environ["ABX_KELTIS"], path, *args], check=True, capture_output=True)
        with open(path, "rb") as f:
            edited = f.read()
    expected = abx.parse(original)
    edit(expected)
    same_document(abx.parse(edited), expected)
    assert abx.to_xml(edited) == abx.to_xml(abx.serialize(expected))
