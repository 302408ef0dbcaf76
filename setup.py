"""pip install of the kestar Python module: builds it with CMake from this tree.

Offline, with Debian's setuptools (python3-setuptools) and no download:
    python3 -m venv --system-site-packages venv && venv/bin/pip install --no-build-isolation .
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
VERSION = re.search(r"project\(Kestar VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)


class CMakeBuild(build_ext):
    """Configures a Release build of the module alone and copies it where setuptools wants it."""

    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.check_call(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
                               "-DCMAKE_BUILD_TYPE=Release", "-DKESTAR_BUILD_GUI=OFF", "-DKESTAR_BUILD_TESTS=OFF",
                               "-DKESTAR_BUILD_BENCH=OFF", f"-DPython_EXECUTABLE={sys.executable}"])
        subprocess.check_call(["cmake", "--build", str(build), "--target", "kestar_python",
                               "-j", str(os.cpu_count() or 1)])
        built = next((build / "src" / "python").glob("kestar*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    name="kestar",
    version=VERSION,
    description="Morphology-aware evaluation of machine translation output (BLEU, chrF, Kestar, METEOR)",
    license="MIT",
    ext_modules=[Extension("kestar", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
