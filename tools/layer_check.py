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
COMMAND = re.compile(r'\b(add_library|add_executable|target_link_libraries|target_sources|mk_add_gtest|mk_add_benchmark)\s*\(([^)]*)\)',
                     re.S)
SETTING = re.compile(r'\b(set|list|file)\s*\(([^)]*)\)', re.S)
VARIABLE = re.compile(r'\$\{(\w+)\}')


def layer_of(path):
    for prefix, layer in LAYERS:
        if path.startswith(prefix):
            return layer
    return None


def walk(root):
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root)
        dirs[:] = sorted(d for d in dirs
                         if d not in SKIP_DIRS and not (rel_top == '.' and d.startswith('build')))
        for f in sorted(files):
            yield os.path.normpath(os.path.join(rel_top, f)).replace(os.sep, '/')


def resolve_include(root, name):
    """The file a rooted include names, or None."""
    first = name.split('/')[0]
    for r in ROOTS:
        if os.path.isdir(os.path.join(root, r, first)) and os.path.isfile(os.path.join(root, r, name)):
            return r + '/' + name
    if first not in ROOTS and os.path.isfile(os.path.join(root, name)):
        return name
    return None


def check_includes(root, files, faults):
    for path in files:
        if not path.endswith(SOURCE_EXT):
            continue
        mine = layer_of(path)
        if mine is None:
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
            words = args.split()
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


def check_links(root, files, faults):
    # Only the layered folders' lists: their targets are what the layers hold.
    lists = [f for f in files if os.path.basename(f) == 'CMakeLists.txt'
             and layer_of(os.path.dirname(f) + '/') is not None]
    defined = {}   # target -> folder of its CMakeLists.txt
    uses = []      # (cmake file, target, kind, word)
    texts = {}
    for path in lists:
        with open(os.path.join(root, path), encoding='utf-8') as fh:
            texts[path] = strip_comments(fh.read())
    values = collect_variables(texts.values())
    for path in lists:
        folder = os.path.dirname(path)
        for cmd, args in COMMAND.findall(texts[path]):
            words = cmake_words(expand(args, values))
            if not words:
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
                        uses.append((path, name, 'link', w))
                    elif section == 'SOURCES':
                        uses.append((path, name, 'source', w))
            elif cmd == 'target_link_libraries':
                uses.extend((path, name, 'link', w) for w in rest
                            if w not in ('PUBLIC', 'PRIVATE', 'INTERFACE'))
            elif cmd in ('target_sources', 'add_library', 'add_executable'):
                uses.extend((path, name, 'source', w) for w in rest)
    for path, name, kind, word in uses:
        folder = defined.get(name, os.path.dirname(path))
        mine = layer_of(folder + '/')
        if mine is None:
            continue
        if kind == 'link':
            if word not in defined:
                continue
            target_folder = defined[word]
        else:
            if '${PROJECT_SOURCE_DIR}/' in word or '${CMAKE_SOURCE_DIR}/' in word:
                target_folder = re.sub(r'^\$\{(PROJECT|CMAKE)_SOURCE_DIR\}/', '', word)
            elif '${CMAKE_CURRENT_SOURCE_DIR}/' in word or not word.startswith('$'):
                rel = word.replace('${CMAKE_CURRENT_SOURCE_DIR}/', '')
                target_folder = os.path.normpath(os.path.join(os.path.dirname(path), rel)).replace(os.sep, '/')
            else:
                continue
        theirs = layer_of(target_folder + ('' if target_folder.endswith('/') else '/'))
        if theirs is not None and theirs > mine:
            what = 'links' if kind == 'link' else 'compiles'
            faults.append(f'{path}: {name} {what} {word} '
                          f'({LAYER_NAMES[mine]} -> {LAYER_NAMES[theirs]})')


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
