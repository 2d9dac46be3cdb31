#!/usr/bin/env python3
"""Keeps the layers: code includes and links only downwards.

    common -> guard -> control -> settings/store -> settings/screens
           -> settings/card, editors, schedule, print -> settings/shell

Every quoted #include must name its file from its root (settings/ and
control/ are roots, anything else is named from the top: common/..., guard/...),
and no #include, quoted or in angle brackets, may reach a higher layer. Every
target a CMakeLists.txt defines may link, and compile sources from, its own
layer or lower ones only, also when the target is named through a variable or
inside a generator expression. A folder's tests/ belong to that folder's layer.
Includes and sources count where they really are: ".." steps and symbolic
links are followed to the real file. Every CMake file is read (every
CMakeLists.txt, every .cmake file, the top-level list), and a link counts
whichever way it is made: target_link_libraries, link_libraries(), the
LINK_LIBRARIES properties, through variables set by set(), list() or string().

Usage: layer_check.py [SOURCE_ROOT]   (exit 1 and one line per fault)
"""
import os
import re
import sys

LAYERS = [
    ('common/', 0),
    ('guard/', 1),
    ('control/', 2),
    ('settings/store/', 3),
    ('settings/screens/', 4),
    ('settings/card/', 5),
    ('settings/editors/', 5),
    ('settings/schedule/', 5),
    ('settings/print/', 5),
    ('settings/shell/', 6),
]
LAYER_NAMES = ['common', 'guard', 'control', 'store', 'screens base',
               'card/editors/schedule/print', 'program']
# Folders whose headers are named without their top folder.
ROOTS = ('settings', 'control')
SOURCE_EXT = ('.h', '.hpp', '.cpp', '.c')
SKIP_DIRS = {'.git', 'build', 'build-asan'}

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
COMMAND = re.compile(r'\b(add_library|add_executable|target_link_libraries|target_sources|mk_add_gtest|mk_add_benchmark'
                     r'|link_libraries|set_property|set_target_properties)\s*\(([^)]*)\)', re.S | re.I)
SETTING = re.compile(r'\b(set|list|file|string)\s*\(([^)]*)\)', re.S | re.I)
INCLUDE_CMAKE = re.compile(r'\binclude\s*\(([^)]*)\)', re.S | re.I)
LINK_PROPERTIES = ('LINK_LIBRARIES', 'INTERFACE_LINK_LIBRARIES')
VARIABLE = re.compile(r'\$\{(\w+)\}')


def layer_of(path):
    for prefix, layer in LAYERS:
        if path.startswith(prefix):
            return layer
    return None


def real(root, path):
    """path (from the root) with ".." steps and symbolic links followed, from
    the root again; None when it leads out of the tree."""
    full = os.path.realpath(os.path.join(root, path))
    rel = os.path.relpath(full, os.path.realpath(root)).replace(os.sep, '/')
    return None if rel == '..' or rel.startswith('../') else rel


def walk(root):
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root)
        dirs[:] = sorted(d for d in dirs
                         if d not in SKIP_DIRS and not (rel_top == '.' and d.startswith('build')))
        for f in sorted(files):
            yield os.path.normpath(os.path.join(rel_top, f)).replace(os.sep, '/')


def resolve_include(root, name):
    """The real file a rooted include names, or None. A file outside the tree
    is no layer's ('' )."""
    first = name.split('/')[0]
    for r in ROOTS:
        if os.path.isdir(os.path.join(root, r, first)) and os.path.isfile(os.path.join(root, r, name)):
            return real(root, r + '/' + name) or ''
    if first not in ROOTS and os.path.isfile(os.path.join(root, name)):
        return real(root, name) or ''
    return None


def check_includes(root, files, faults):
    for path in files:
        if not path.endswith(SOURCE_EXT):
            continue
        mine = layer_of(path)
        # A linked file is checked where it really is.
        if mine is None or os.path.islink(os.path.join(root, path)):
            continue
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as fh:
            for no, line in enumerate(fh, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(1) or m.group(2)
                quoted = m.group(1) is not None
                if name.endswith('.moc'):
                    continue
                target = resolve_include(root, name)
                # A name in angle brackets that is no file of ours is the
                # system's (<QString>, <sys/socket.h>).
                if target is None and not quoted:
                    continue
                if target is None:
                    faults.append(f'{path}:{no}: include "{name}" is not named from its root '
                                  f'(e.g. "store/Clock.h", "sound/Clock.h", "common/...")')
                    continue
                theirs = layer_of(target)
                if theirs is not None and theirs > mine:
                    written = f'"{name}"' if quoted else f'<{name}>'
                    faults.append(f'{path}:{no}: upward include {written} '
                                  f'({LAYER_NAMES[mine]} -> {LAYER_NAMES[theirs]})')


def strip_comments(text):
    return '\n'.join(line.split('#', 1)[0] for line in text.split('\n'))


def cmake_words(args):
    # Target names inside generator expressions count as links too
    # ($<LINK_ONLY:t>, $<LINK_LIBRARY:WHOLE_ARCHIVE,t>, $<$<CONFIG:Debug>:t>):
    # their punctuation goes, the words stay. A quoted list is its items.
    args = re.sub(r'\$<|[>:,;"]', ' ', args)
    return args.split()


def collect_variables(texts):
    """Values of the variables the lists set, from every list at once (a
    folder sees its parents' variables; a name used for two things only
    makes the check stricter)."""
    values = {}
    for text in texts:
        for cmd, args in SETTING.findall(text):
            cmd = cmd.lower()
            words = args.split()
            if cmd == 'string' and len(words) >= 2 and words[0] in ('APPEND', 'PREPEND', 'CONCAT'):
                # One string, joined without a separator: onto the value the
                # variable has last, or as its first value.
                name = words[1]
                joined = ''.join(w.strip('"') for w in words[2:])
                had = values.setdefault(name, [])
                if words[0] == 'CONCAT' or not had:
                    had.append(joined)
                elif words[0] == 'APPEND':
                    had[-1] += joined
                else:
                    had[-1] = joined + had[-1]
                continue
            if cmd == 'set' and words:
                name, rest = words[0], words[1:]
                for stop in ('CACHE', 'PARENT_SCOPE'):
                    if stop in rest:
                        rest = rest[:rest.index(stop)]
            elif cmd == 'list' and len(words) >= 2 and words[0] in ('APPEND', 'PREPEND', 'INSERT'):
                name, rest = words[1], words[2:]
                if words[0] == 'INSERT':
                    rest = rest[1:]
            elif cmd == 'file' and len(words) >= 2 and words[0] in ('GLOB', 'GLOB_RECURSE'):
                name = words[1]
                rest = [w for w in words[2:] if w not in ('CONFIGURE_DEPENDS', 'LIST_DIRECTORIES', 'true', 'false')]
            else:
                continue
            values.setdefault(name, []).extend(rest)
    return values


def expand(args, values):
    """args with every variable the lists set replaced by its values; others
    (${PROJECT_SOURCE_DIR}, ${CMAKE_DL_LIBS}) are kept as they stand."""
    for _ in range(8):
        done = VARIABLE.sub(lambda m: ' '.join(values[m.group(1)]) if m.group(1) in values else m.group(0), args)
        if done == args:
            break
        args = done
    return args


def cmake_units(root, files):
    """(file, folder it runs in) for every CMake file: each CMakeLists.txt in
    its own folder, each file it include()s in the including folder (and
    onwards), and every other .cmake file in its own folder."""
    texts = {}
    for path in files:
        if os.path.basename(path) == 'CMakeLists.txt' or path.endswith('.cmake'):
            with open(os.path.join(root, path), encoding='utf-8', errors='replace') as fh:
                texts[path] = strip_comments(fh.read())
    units, seen, included = [], set(), set()

    def visit(path, folder, depth):
        if (path, folder) in seen or depth > 16:
            return
        seen.add((path, folder))
        units.append((path, folder))
        for args in INCLUDE_CMAKE.findall(texts[path]):
            words = args.split()
            if not words:
                continue
            name = words[0].strip('"')
            for var in ('${CMAKE_CURRENT_SOURCE_DIR}/', '${CMAKE_CURRENT_LIST_DIR}/'):
                name = name.replace(var, '')
            name = re.sub(r'^\$\{(PROJECT|CMAKE)_SOURCE_DIR\}/', '/', name)
            tries = [name[1:]] if name.startswith('/') else [
                os.path.join(folder, name), os.path.join(os.path.dirname(path), name), name]
            if not name.endswith('.cmake'):
                tries += [t + '.cmake' for t in tries] + ['cmake/' + name + '.cmake']
            for t in tries:
                t = os.path.normpath(t).replace(os.sep, '/')
                target = real(root, t) if os.path.isfile(os.path.join(root, t)) else None
                if target in texts:
                    included.add(target)
                    visit(target, folder, depth + 1)
                    break

    for path in texts:
        if os.path.basename(path) == 'CMakeLists.txt':
            visit(path, os.path.dirname(path), 0)
    for path in texts:
        if path.endswith('.cmake') and path not in included:
            visit(path, os.path.dirname(path), 0)
    return texts, units


def source_folder(root, path, folder, word):
    """The real file or folder a source word names, from the root; None when
    it is named through a variable the lists do not set."""
    if '${PROJECT_SOURCE_DIR}/' in word or '${CMAKE_SOURCE_DIR}/' in word:
        rel = re.sub(r'^\$\{(PROJECT|CMAKE)_SOURCE_DIR\}/', '', word)
    elif '${CMAKE_CURRENT_SOURCE_DIR}/' in word or '${CMAKE_CURRENT_LIST_DIR}/' in word or not word.startswith('$'):
        base = os.path.dirname(path) if '${CMAKE_CURRENT_LIST_DIR}/' in word else folder
        rel = os.path.join(base, word.replace('${CMAKE_CURRENT_SOURCE_DIR}/', '').replace('${CMAKE_CURRENT_LIST_DIR}/', ''))
    else:
        return None
    rel = os.path.normpath(rel).replace(os.sep, '/')
    return real(root, rel) or ''


def check_links(root, files, faults):
    texts, units = cmake_units(root, files)
    defined = {}   # target -> folder it is defined in
    uses = []      # (cmake file, folder, target, kind, word)
    wide = []      # (cmake file, folder, word): link_libraries() for every target from the folder down
    values = collect_variables(texts[path] for path, _ in units)
    for path, folder in units:
        for cmd, args in COMMAND.findall(texts[path]):
            cmd = cmd.lower()
            words = cmake_words(expand(args, values))
            if not words:
                continue
            if cmd == 'link_libraries':
                wide.extend((path, folder, w) for w in words)
                continue
            if cmd == 'set_property':
                # set_property(TARGET t... [APPEND] PROPERTY LINK_LIBRARIES x...)
                if words[0] != 'TARGET' or 'PROPERTY' not in words:
                    continue
                at = words.index('PROPERTY')
                if at + 1 >= len(words) or words[at + 1] not in LINK_PROPERTIES + ('SOURCES', 'INTERFACE_SOURCES'):
                    continue
                kind = 'source' if words[at + 1].endswith('SOURCES') else 'link'
                for name in words[1:at]:
                    if name not in ('APPEND', 'APPEND_STRING'):
                        uses.extend((path, folder, name, kind, w) for w in words[at + 2:])
                continue
            if cmd == 'set_target_properties':
                if 'PROPERTIES' not in words:
                    continue
                at = words.index('PROPERTIES')
                pairs = words[at + 1:]
                for key, value in zip(pairs[::2], pairs[1::2]):
                    if key in LINK_PROPERTIES:
                        uses.extend((path, folder, name, 'link', value) for name in words[:at])
                continue
            name, rest = words[0], words[1:]
            if cmd in ('add_library', 'add_executable', 'mk_add_gtest', 'mk_add_benchmark'):
                defined.setdefault(name, folder)
            if cmd in ('mk_add_gtest', 'mk_add_benchmark'):
                section = None
                for w in rest:
                    if w in ('SOURCES', 'LIBS'):
                        section = w
                    elif section == 'LIBS':
                        uses.append((path, folder, name, 'link', w))
                    elif section == 'SOURCES':
                        uses.append((path, folder, name, 'source', w))
            elif cmd == 'target_link_libraries':
                uses.extend((path, folder, name, 'link', w) for w in rest
                            if w not in ('PUBLIC', 'PRIVATE', 'INTERFACE'))
            elif cmd in ('target_sources', 'add_library', 'add_executable'):
                uses.extend((path, folder, name, 'source', w) for w in rest)
    # A folder's link_libraries() reach every target defined there or below.
    for path, folder, word in wide:
        inside = '' if folder in ('', '.') else folder + '/'
        for name, where in sorted(defined.items()):
            if (where + '/').startswith(inside):
                uses.append((path, folder, name, 'link', word))
    reported = set()
    for path, folder, name, kind, word in uses:
        home = defined.get(name, folder)
        mine = layer_of(home + '/')
        if mine is None:
            continue
        if kind == 'link':
            if word not in defined:
                continue
            target_folder = defined[word]
        else:
            target_folder = source_folder(root, path, folder, word)
            if target_folder is None:
                continue
        theirs = layer_of(target_folder + ('' if target_folder.endswith('/') else '/'))
        if theirs is not None and theirs > mine:
            what = 'links' if kind == 'link' else 'compiles'
            fault = (f'{path}: {name} {what} {word} '
                     f'({LAYER_NAMES[mine]} -> {LAYER_NAMES[theirs]})')
            if fault not in reported:
                reported.add(fault)
                faults.append(fault)


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    files = list(walk(root))
    faults = []
    check_includes(root, files, faults)
    check_links(root, files, faults)
    for f in faults:
        print(f)
    if faults:
        print(f'{len(faults)} layer fault(s); lowest first: ' + ' -> '.join(
            dict.fromkeys(LAYER_NAMES)), file=sys.stderr)
        return 1
    print('layers kept')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
