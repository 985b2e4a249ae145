#!/usr/bin/env python3
"""Groups the sources of one target for a unity build.

Sources of one folder are compiled together in groups of at most SIZE files. Files that define
the same file-local name (in an anonymous namespace, static, a macro, or a class or free function
at file scope) would clash when compiled as one unit, so they go into different groups. The names
come from universal-ctags. Files that include the X11 headers, whose macros break what follows,
compile alone, as do files with a file-local name that a project header declares too. Files
opening namespaces (using namespace) group only with files opening the same ones. Writes a CMake
script that sets UNITY_GROUP on every other source.

usage: unity_groups.py SIZE ROOT OUTPUT SOURCE...
"""
import collections
import os
import re
import subprocess
import sys

ANON = re.compile(r"^__anon[0-9a-f]+$")
# Headers whose macros (None, Bool, Status, ...) break the sources compiled after them.
ALONE = re.compile(r"^\s*#\s*include\s*<X11/", re.M)
# Using-directives at the start of a line open a namespace to the files that follow; files group
# only with files that open the same namespaces, which see those names anyway.
DIRECTIVE = re.compile(r"^using\s+namespace\s+([\w:]+)\s*;", re.M)
# A using-declaration at file scope (using a::Name;) defines the name for the group.
USING = re.compile(r"^using\s+[\w:]+::(\w+)\s*;", re.M)
MACRO_CALL = re.compile(r"^[A-Z][A-Z0-9_]*$")
KINDS = {"function", "variable", "class", "struct", "union", "enum", "typedef", "macro",
         "alias", "enumerator", "externvar", "namespace"}


def local_names(sources):
    """Per source: the names it defines at file scope (a clash with another file of the group),
    and those of them that are file-local (anonymous namespace or static)."""
    names = collections.defaultdict(set)
    private = collections.defaultdict(set)
    if not sources:
        return names, private
    output = subprocess.run(
        ["ctags-universal", "--languages=C++", "--language-force=C++", "-f", "-",
         "--kinds-C++=+l-m", "--fields=+KZf", "-x", "--_xformat=%F\t%K\t%{scope}\t%N\t%{file}",
         *sources],
        check=True, capture_output=True, text=True).stdout
    for line in output.splitlines():
        parts = line.split("\t")
        if len(parts) != 5:
            continue
        path, kind, scope, name, file_scope = parts
        if kind not in KINDS or name.startswith("__anon"):
            continue
        # ctags reads a macro call at file scope (TEST_F (Suite, Name) {...}) as a function.
        if kind == "function" and MACRO_CALL.match(name):
            continue
        # Enumerators of an unscoped enum land in the enum's enclosing scope.
        if kind == "enumerator" and "::" in scope:
            scope = scope.rsplit("::", 1)[0]
            if not ANON.match(scope):
                continue
        if kind == "enumerator" and scope and not ANON.match(scope):
            scope = ""
        if scope == "" or ANON.match(scope):
            names[path].add(name)
            # A namespace reopened in several files is one namespace, never a clash.
            if kind != "namespace" and (ANON.match(scope) or file_scope == "file"
                                        or kind == "macro"):
                private[path].add(name)
    return names, private


def header_names(root, tops):
    """The names that the project headers under the folders `tops` declare at file scope."""
    headers = [os.path.join(folder, name)
               for top in tops for folder, _, names in os.walk(os.path.join(root, top))
               for name in names if name.endswith((".h", ".inc"))]
    output = subprocess.run(
        ["ctags-universal", "--languages=C++", "--language-force=C++", "-f", "-",
         "--kinds-C++=+p-m", "--fields=+KZ", "-x", "--_xformat=%K\t%{scope}\t%N", *headers],
        check=True, capture_output=True, text=True).stdout
    names = set()
    for line in output.splitlines():
        parts = line.split("\t")
        # Operators are overloads told apart by their operands' types, not clashing names.
        if (len(parts) == 3 and parts[0] in KINDS | {"prototype"} and parts[1] == ""
                and not parts[2].startswith("operator")):
            names.add(parts[2])
    return names


def main():
    size = int(sys.argv[1])
    root = sys.argv[2]
    output_path = sys.argv[3]
    sources = sorted(sys.argv[4:])
    names, private = local_names(sources)
    # A file-local name that a header declares too is ambiguous in every file of the group
    # after the one that defines it; such files compile alone.
    # Product sources never include the tests' headers.
    tests = os.path.join(root, "tests") + os.sep
    tops = ("src", "tests") if any(source.startswith(tests) for source in sources) else ("src",)
    shared = header_names(root, tops)
    by_folder = collections.defaultdict(list)
    for source in sources:
        by_folder[os.path.dirname(source)].append(source)
    lines = []
    for folder, files in sorted(by_folder.items()):
        groups = []  # [set of names, list of files, namespaces opened]
        for source in files:
            with open(source, errors="replace") as text:
                content = text.read()
                names[source].update(USING.findall(content))
                if ALONE.search(content) or private.get(source, set()) & shared:
                    lines.append('set_source_files_properties("%s" PROPERTIES '
                                 'SKIP_UNITY_BUILD_INCLUSION ON)' % source)
                    continue
            opened = frozenset(DIRECTIVE.findall(content))
            mine = names.get(source, set())
            for group in groups:
                if len(group[1]) < size and group[2] == opened and not (group[0] & mine):
                    group[0].update(mine)
                    group[1].append(source)
                    break
            else:
                groups.append([set(mine), [source], opened])
        tag = re.sub(r"[^A-Za-z0-9]+", "_", os.path.relpath(folder, root))
        for index, (_, members, _) in enumerate(groups):
            quoted = " ".join('"%s"' % member for member in members)
            lines.append("set_source_files_properties(%s PROPERTIES UNITY_GROUP %s_%d)"
                         % (quoted, tag, index))
    text = "\n".join(lines) + "\n"
    previous = open(output_path).read() if os.path.exists(output_path) else None
    if previous != text:
        with open(output_path, "w") as out:
            out.write(text)


if __name__ == "__main__":
    main()
