#!/usr/bin/env python3
"""Checks that the build reads nothing the set-up does not install.

Every header the compiler read (Ninja's dependency records), every library
the link lines name, every CMake package and module file CMake read while it
configured (the dependencies of build.ninja), every pkg-config file and every
tool the CMake cache and the Qt code generators name must come from a Debian
package of scripts/debian-packages.txt, from one of their dependencies
(recursively), or from the base system (the packages of priority "required"
or "important", and build-essential with its dependencies). Files of the
source and build trees are the project's own.

On failure it names each file and the package to add to the list, and exits
with 1. It exits with 77 (a skipped test) where it cannot judge: no dpkg, or
a build tree without Ninja's records.

  scripts/check-build-packages.py --build-dir build
  scripts/check-build-packages.py --build-dir build --without libqt6opengl6-dev
  scripts/check-build-packages.py --build-dir build --expect-missing libqt6opengl6-dev

--without drops packages from the list (to see what the check says then);
--expect-missing PKG drops PKG and succeeds only when the check then fails
naming PKG as a package to add (the test that the check catches a gap).
"""

import argparse
import glob
import json
import os
import re
import shutil
import subprocess
import sys

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
LIST = os.path.join(HERE, "debian-packages.txt")
BASE_PRIORITIES = {"required", "important"}
BASE_PACKAGES = {"build-essential"}


def read_list(path):
    pkgs = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                pkgs.append(line)
    return pkgs


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


# ---- the files the build read ---------------------------------------------

def compiler_inputs(build, ninja):
    """Headers from Ninja's dependency log."""
    out = run([ninja, "-C", build, "-t", "deps"])
    if out.returncode != 0:
        return None
    files = set()
    for line in out.stdout.splitlines():
        if line.startswith("    ") and line.strip().startswith("/"):
            files.add(line.strip())
    return files


def ninja_inputs(build):
    """CMake files read at configure time, libraries of the link lines."""
    files, libs = set(), set()
    with open(os.path.join(build, "build.ninja"), encoding="utf-8", errors="replace") as f:
        text = f.read().replace("$\n", " ")
    for line in text.splitlines():
        if line.startswith("build build.ninja") and "RERUN_CMAKE" in line:
            files.update(t for t in line.split() if t.startswith("/"))
        stripped = line.strip()
        if stripped.startswith("LINK_LIBRARIES =") or stripped.startswith("LINK_PATH ="):
            for tok in stripped.split("=", 1)[1].split():
                if tok.startswith("/"):
                    files.add(tok)
                elif tok.startswith("-l") and len(tok) > 2:
                    libs.add(tok[2:])
                elif tok.startswith("-Wl,") and "/" in tok:
                    files.update(p for p in tok[4:].split(",") if p.startswith("/"))
    return files, libs


def cache_inputs(build, ninja_text):
    """From the CMake cache: the package directories' configuration files,
    the tools and files it names that the build commands use, and the
    pkg-config modules."""
    files, modules = set(), set()
    path = os.path.join(build, "CMakeCache.txt")
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"^([^#/:][^:]*):(FILEPATH|PATH|INTERNAL|STRING)=(.*)$", line.rstrip("\n"))
            if not m:
                continue
            name, kind, value = m.groups()
            if kind == "FILEPATH" and value.startswith("/") and os.path.isfile(value) and value in ninja_text:
                files.add(value)
            elif kind == "PATH" and name.endswith("_DIR") and value.startswith("/") and os.path.isdir(value):
                package = name[:-len("_DIR")]
                for config in (package + "Config.cmake", package.lower() + "-config.cmake"):
                    if os.path.isfile(os.path.join(value, config)):
                        files.add(os.path.join(value, config))
            elif name.startswith("__pkg_config_arguments_"):
                for arg in value.split(";"):
                    if arg and not arg.isupper():
                        modules.add(re.split(r"[<>=]", arg)[0])
    return files, modules


def build_commands_text(build):
    """The text of the build's rules and commands (to tell used tools from merely found ones)."""
    text = ""
    for name in ("build.ninja", os.path.join("CMakeFiles", "rules.ninja")):
        try:
            with open(os.path.join(build, name), encoding="utf-8", errors="replace") as f:
                text += f.read()
        except OSError:
            pass
    return text


def autogen_tools(build):
    """The Qt code generators (moc, uic, rcc) the build ran."""
    tools = set()
    infos = []
    for depth in range(4):
        parts = [build] + ["*"] * depth + ["CMakeFiles", "*_autogen.dir", "AutogenInfo.json"]
        infos += glob.glob(os.path.join(*parts))
    for info in infos:
        try:
            with open(info, encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        for key, value in data.items():
            if key.endswith("_EXECUTABLE") and isinstance(value, str) and value.startswith("/"):
                tools.add(value)
    return tools


def resolve_libraries(names, compiler):
    out = set()
    for name in names:
        for candidate in ("lib%s.so" % name, "lib%s.a" % name):
            r = run([compiler, "-print-file-name=" + candidate])
            path = r.stdout.strip()
            if r.returncode == 0 and path.startswith("/") and os.path.exists(path):
                out.add(os.path.normpath(path))
                break
    return out


def pkgconfig_files(modules):
    out = set()
    if not shutil.which("pkg-config"):
        return out
    for m in modules:
        r = run(["pkg-config", "--path", m])
        if r.returncode == 0 and r.stdout.strip().startswith("/"):
            out.add(r.stdout.strip())
    return out


# ---- files to packages ----------------------------------------------------

def candidates(path):
    """The path, the links it goes through, and the merged-/usr twins."""
    seen, out = set(), []

    def add(p):
        for q in (p, usr_twin(p)):
            if q and q not in seen:
                seen.add(q)
                out.append(q)

    add(path)
    p = path
    for _ in range(16):
        if not os.path.islink(p):
            break
        p = os.path.normpath(os.path.join(os.path.dirname(p), os.readlink(p)))
        add(p)
    add(os.path.realpath(path))
    return out


def usr_twin(p):
    for a, b in (("/usr/lib/", "/lib/"), ("/usr/bin/", "/bin/"), ("/usr/sbin/", "/sbin/"), ("/usr/lib64/", "/lib64/")):
        if p.startswith(a):
            return b + p[len(a):]
        if p.startswith(b):
            return a + p[len(b):]
    return None


def owners(paths):
    """Path -> set of owning packages (dpkg -S), for paths without wildcards."""
    result = {}
    plain = sorted(p for p in paths if not any(c in p for c in "*?[]\\"))
    for i in range(0, len(plain), 2000):
        chunk = plain[i:i + 2000]
        r = run(["dpkg-query", "-S"] + chunk)
        for line in r.stdout.splitlines():
            if line.startswith("diversion "):
                continue
            pkgs, sep, path = line.partition(": ")
            if not sep:
                continue
            for pkg in pkgs.split(","):
                result.setdefault(path.strip(), set()).add(pkg.strip().split(":")[0])
    return result


# ---- the installed packages and the closure ------------------------------

def installed_packages():
    fmt = "${Package}\t${db:Status-Abbrev}\t${Priority}\t${Provides}\t${Pre-Depends}, ${Depends}\n"
    r = run(["dpkg-query", "-W", "-f", fmt])
    pkgs, provides, base = {}, {}, set()
    for line in r.stdout.splitlines():
        parts = line.split("\t")
        if len(parts) != 5 or not parts[1].startswith("ii"):
            continue
        name, _, prio, prov, deps = parts
        pkgs[name] = deps
        if prio.strip() in BASE_PRIORITIES:
            base.add(name)
        for p in prov.split(","):
            p = re.split(r"[\s(]", p.strip())[0]
            if p:
                provides.setdefault(p, set()).add(name)
    return pkgs, provides, base


def closure(roots, pkgs, provides):
    done, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        if name in done:
            continue
        done.add(name)
        for clause in pkgs.get(name, "").split(","):
            for alt in clause.split("|"):
                dep = re.split(r"[\s(]", alt.strip())[0].split(":")[0]
                if not dep:
                    continue
                for real in ({dep} if dep in pkgs else set()) | provides.get(dep, set()):
                    if real not in done:
                        todo.append(real)
    return done


# ---- the check ------------------------------------------------------------

def check(build, ninja, compiler, listed, source):
    headers = compiler_inputs(build, ninja)
    if headers is None:
        print("check-build-packages: no Ninja dependency records in %s" % build)
        return SKIP, []
    files, libnames = ninja_inputs(build)
    cache_files, modules = cache_inputs(build, build_commands_text(build))
    files |= headers | cache_files | autogen_tools(build) | pkgconfig_files(modules)
    files |= resolve_libraries(libnames, compiler)
    own = (os.path.realpath(source), os.path.realpath(build))
    files = {os.path.normpath(f) for f in files
             if os.path.exists(f) and not os.path.realpath(f).startswith(own)}

    table = {f: candidates(f) for f in files}
    owned = owners({c for cs in table.values() for c in cs})
    pkgs, provides, base = installed_packages()
    allowed = closure(set(listed) | base | BASE_PACKAGES, pkgs, provides)

    problems = []  # (file, the package to add, or "" when no package has it)
    for f in sorted(files):
        found, first = set(), set()
        for c in table[f]:
            got = owned.get(c, set())
            if got and not first:
                first = got  # the owner of the path as the build names it (a -dev package's link)
            found |= got
        if not found:
            problems.append((f, ""))
        elif not (found & allowed):
            problems.append((f, sorted(first, key=lambda p: (not p.endswith("-dev"), p))[0]))
    print("check-build-packages: %d files the build read, %d packages listed, %d allowed with their "
          "dependencies and the base system" % (len(files), len(listed), len(allowed)))
    return (1 if problems else 0), problems


def report(problems):
    by_pkg = {}
    for f, pkg in problems:
        by_pkg.setdefault(pkg, []).append(f)
    for pkg, paths in sorted(by_pkg.items()):
        if pkg:
            print("The build reads files of %s, which the set-up does not install: add %s to "
                  "scripts/debian-packages.txt" % (pkg, pkg))
        else:
            print("The build reads files that no Debian package installs (a clean machine lacks them):")
        for p in paths[:10]:
            print("    " + p)
        if len(paths) > 10:
            print("    ... and %d more" % (len(paths) - 10))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build-dir", required=True)
    ap.add_argument("--source-dir", default=os.path.dirname(HERE))
    ap.add_argument("--ninja", default="ninja")
    ap.add_argument("--compiler", default="c++")
    ap.add_argument("--packages", default=LIST)
    ap.add_argument("--without", action="append", default=[])
    ap.add_argument("--expect-missing", metavar="PKG")
    a = ap.parse_args()

    if not shutil.which("dpkg-query"):
        print("check-build-packages: no dpkg on this machine; nothing to compare with")
        return SKIP
    ninja = a.ninja if os.path.isabs(a.ninja) else (shutil.which(a.ninja) or a.ninja)
    drop = set(a.without) | ({a.expect_missing} if a.expect_missing else set())
    listed = [p for p in read_list(a.packages) if p not in drop]
    unknown = drop - set(read_list(a.packages))
    if unknown:
        print("check-build-packages: not in the list: %s" % ", ".join(sorted(unknown)))
        return 2
    code, problems = check(a.build_dir, ninja, a.compiler, listed, a.source_dir)
    if code == SKIP:
        return SKIP
    report(problems)
    if a.expect_missing:
        caught = any(pkg == a.expect_missing for _, pkg in problems)
        print("check-build-packages: without %s the check %s" %
              (a.expect_missing, "fails and names it, as it must" if caught else "does NOT name it"))
        return 0 if caught else 1
    if code == 0:
        print("check-build-packages: every file comes from the listed packages, their dependencies "
              "or the base system")
    return code


if __name__ == "__main__":
    sys.exit(main())
