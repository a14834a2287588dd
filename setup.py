"""Builds the Python module korva with the project's own CMake build.

    python3 -m venv --system-site-packages venv
    venv/bin/pip install --no-build-isolation .

The extension korva._core is the CMake target korva_python, configured for the
interpreter running this script; the package's Python files come from python/.
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(korva VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DKORVA_TESTS=OFF", "-DKORVA_BENCH=OFF", f"-DPython3_EXECUTABLE={sys.executable}"],
                       check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "korva_python", "-j", jobs], check=True)
        built = next((build / "python" / "korva").glob("_core*.so"), None)
        if built is None:
            sys.exit("the CMake build made no korva/_core module: see its output for the package it lacks")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=version(),
    packages=["korva", "korva.plot", "korva._invert"],
    package_dir={"": "python"},
    ext_modules=[Extension("korva._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
