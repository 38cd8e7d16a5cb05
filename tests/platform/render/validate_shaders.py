#!/usr/bin/env python3
"""Every shader source of the renderer, with the OpenGL ES version line the
game puts in front of it on a phone, passes the Khronos reference compiler
(glslangValidator), so a phone driver's stricter compiler finds nothing new.

Shader sources are the raw string literals assigned to names ending in
Vertex or Fragment (kSceneVertex, kWaterFragment, ...) under src/; a line
`#include "NAME"` in one is replaced by the chunk kNameChunk, as gpu.cpp does."""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

# The line gpu.cpp puts before every shader on an OpenGL ES context.
ES_HEADER = "#version 300 es\nprecision highp float;\nprecision highp int;\n"
SOURCE = re.compile(r'const\s+char\s*\*\s*const\s+(k\w*?(Vertex|Fragment))\s*=\s*R"\((.*?)\)"',
                    re.S)
CHUNK = re.compile(r'const\s+char\s*\*\s*const\s+k(\w+?)Chunk\s*=\s*R"\((.*?)\)"', re.S)
INCLUDE = re.compile(r'^#include "(\w+)"$', re.M)


def main(root: pathlib.Path) -> int:
    validator = shutil.which("glslangValidator")
    if not validator:
        print("glslangValidator is missing: install Debian's glslang-tools "
              "(scripts/install-deps.sh does)")
        return 1
    found = []
    chunks = {}
    for path in sorted((root / "src").rglob("*.cpp")):
        text = path.read_text()
        for m in CHUNK.finditer(text):
            chunks[m.group(1).lower()] = m.group(2)
        for m in SOURCE.finditer(text):
            found.append((path.relative_to(root), m.group(1), m.group(2), m.group(3)))

    def splice(match):
        name = match.group(1)
        if name not in chunks:
            raise SystemExit(f'#include "{name}": no chunk k{name.capitalize()}Chunk under src/')
        return chunks[name]

    found = [(path, name, stage, INCLUDE.sub(splice, body)) for path, name, stage, body in found]
    if not found:
        print("no shader sources found under src/")
        return 1
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for path, name, stage, body in found:
            shader = pathlib.Path(tmp) / (name + (".vert" if stage == "Vertex" else ".frag"))
            shader.write_text(ES_HEADER + body)
            r = subprocess.run([validator, str(shader)], capture_output=True, text=True)
            ok = r.returncode == 0
            print(("ok     " if ok else "FAILED ") + f"{name} ({path})")
            if not ok:
                failed += 1
                print(r.stdout + r.stderr)
    print(f"{len(found) - failed} of {len(found)} shaders pass as GLSL ES 3.00")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")))
