"""Builds g726._g726 with the repository's CMake build and puts it in the
wheel; everything else about the package is in pyproject.toml."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


def version() -> str:
    header = (ROOT / "include" / "g726_enc.h").read_text()
    parts = [
        re.search(rf"#define G726_ENC_VERSION_{p} (\d+)", header).group(1)
        for p in ("MAJOR", "MINOR", "PATCH")
    ]
    return ".".join(parts)


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        build = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DG726ENC_BUILD_PYTHON=ON",
            "-DG726ENC_BUILD_TOOLS=OFF",
            "-DG726ENC_BUILD_TESTS=OFF",
            "-DG726ENC_BUILD_BENCHMARKS=OFF",
            "-DG726ENC_INSTALL=OFF",
            f"-DPython3_EXECUTABLE={sys.executable}",
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        try:
            import pybind11

            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass  # CMake looks for the system's pybind11
        subprocess.run(configure, check=True)
        subprocess.run(
            ["cmake", "--build", str(build), "--target", "g726_python",
             "--parallel", str(os.cpu_count() or 2)],
            check=True,
        )
        built = next((build / "python" / "g726").glob("_g726*" + Path(self.get_ext_filename("x")).suffix))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=version(),
    ext_modules=[Extension("g726._g726", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
