"""The Python examples that README.md and docs/ show run with the installed module."""

import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def test_the_documents_python_examples_run():
    done = subprocess.run([sys.executable, str(ROOT / "tests/docs/examples.py"), str(ROOT), "--python"],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
