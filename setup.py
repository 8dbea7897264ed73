"""Builds the package abx with the project's CMake build, for pip: the version is CMake's
project(VERSION), the one that abx.__version__ names."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def release():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"^project\(\w+ VERSION ([0-9.]+)", text, re.MULTILINE).group(1)


class CMakeBuild(build_ext):
    """Configures the project with only the module, builds its target and copies the compiled
    module abx._abx to where setuptools packs it. ABX_CMAKE_ARGS adds configure arguments."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        args = ["-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF", "-DABX_PYTHON=ON",
                f"-DPython_EXECUTABLE={sys.executable}", *os.environ.get("ABX_CMAKE_ARGS", "").split()]
        try:
            import pybind11  # pip's pybind11; Debian's pybind11-dev is found by CMake itself
            args.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass
        # --fresh: no cache entry of an earlier build's ABX_CMAKE_ARGS lingers; what is built stays.
        subprocess.run(["cmake", "--fresh", "-S", str(ROOT), "-B", str(build), *args], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "abx_python"], check=True)
        module = Path(self.get_ext_fullpath(ext.name))
        module.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(build / "python" / "abx" / module.name, module)


(ROOT / "build-pip").mkdir(exist_ok=True)
setup(
    version=release(),
    # The package's Python files, its stubs and py.typed (PEP 561) beside the compiled module.
    packages=["abx"],
    package_dir={"abx": "python/abx"},
    package_data={"abx": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("abx._abx", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Beside the CMake build trees (build*/), not in the host build's build/.
    options={"build": {"build_base": "build-pip"}, "egg_info": {"egg_base": "build-pip"}},
)
