"""The installed package as a type checker and a user see it: mypy --strict finds its stubs and
accepts a script that uses every public name, the script runs, and the documented example edits a
store."""

import ast
import os
import shutil
import subprocess
import sys

import pytest

import abx

HERE = os.path.dirname(os.path.abspath(__file__))
USE = os.path.join(HERE, "typed_use.py")
EXAMPLE = os.path.join(HERE, "..", "..", "examples", "edit_setting.py")


def public_names():
    return {name for name in dir(abx) if not name.startswith("_")} | {"__version__"}


def test_the_script_uses_every_public_name():
    with open(USE) as f:
        used = {node.attr for node in ast.walk(ast.parse(f.read()))
                if isinstance(node, ast.Attribute) and isinstance(node.value, ast.Name) and node.value.id == "abx"}
    assert public_names() <= used


@pytest.mark.skipif(shutil.which("mypy") is None, reason="mypy is installed by scripts/install-deps.sh python")
@pytest.mark.parametrize("script", [USE, EXAMPLE])
def test_mypy_strict_accepts_a_use_of_the_package(script, tmp_path):
    # mypy of Debian's interpreter looks for the package where this interpreter finds it.
    checked = subprocess.run(["mypy", "--strict", "--no-incremental", "--cache-dir", str(tmp_path),
                              "--python-executable", sys.executable, script], capture_output=True, text=True)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    assert checked.stdout.startswith("Success: no issues found")


@pytest.mark.skipif(shutil.which("mypy") is None, reason="mypy is installed by scripts/install-deps.sh python")
def test_mypy_strict_finds_what_the_stubs_refuse(tmp_path):
    script = tmp_path / "wrong.py"
    script.write_text("import abx\n"
                      "root = abx.parse('a str is no buffer')\n"
                      "print(root.text.upper())\n"  # text may be None
                      "root.set('v', 1, type='HEX_INT')\n"  # no such type name
                      "root.append('child')\n")
    checked = subprocess.run(["mypy", "--strict", "--no-incremental", "--cache-dir", str(tmp_path / "cache"),
                              "--python-executable", sys.executable, str(script)], capture_output=True, text=True)
    assert [line.split(":")[1] for line in checked.stdout.splitlines() if ": error:" in line] == ["2", "3", "4", "5"]


def test_the_script_runs():
    subprocess.run([sys.executable, USE], check=True)


def test_the_example_edits_one_setting(tmp_path):
    store = abx.from_xml('<settings version="1">\n'
                         '  <setting id="1" name="airplane_mode_on" value="0"/>\n'
                         '  <setting id="2" name="screen_off_timeout" value="30000"/>\n'
                         '</settings>\n')
    (tmp_path / "settings_secure.xml").write_bytes(store)
    subprocess.run([sys.executable, EXAMPLE], check=True, cwd=tmp_path)
    edited = abx.parse((tmp_path / "settings_secure.xml").read_bytes())
    timeout = next(e for e in edited.iter("setting") if e.get("name") == "screen_off_timeout")
    assert timeout.get("value") == 60000 and timeout.types["value"] == "INT"
    timeout.set("value", "30000", type="STRING")
    assert abx.serialize(edited) == store and os.listdir(tmp_path) == ["settings_secure.xml"]


def test_the_stubs_name_what_the_package_offers():
    with open(os.path.join(os.path.dirname(abx.__file__), "__init__.pyi")) as f:
        stubs = ast.parse(f.read())
    assert os.path.exists(os.path.join(os.path.dirname(abx.__file__), "py.typed"))

    def names(body):
        return {node.name for node in body if isinstance(node, (ast.ClassDef, ast.FunctionDef))
                and not node.name.startswith("_")}
    assert names(stubs.body) | {"__version__"} == public_names() == set(abx.__all__)
    for cls in (abx.Element, abx.Attributes):
        stub = next(node for node in stubs.body if isinstance(node, ast.ClassDef) and node.name == cls.__name__)
        offered = {name for name in dir(cls) if not name.startswith("_")}
        inherited = {name for name in dir(dict) if not name.startswith("_")} if cls is abx.Attributes else set()
        assert names(stub.body) | {"tag", "text", "tail"} | inherited >= offered
