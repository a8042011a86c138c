#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What a power cut during a save leaves behind, state by state.

For each file system and save strategy: make the file system on a loop device
whose backing file is served by navconfig_blocklog (which logs every write and
every flush), put the fixture on it, run one save through the library with
recording on, and stop recording when the save returns: the crash comes right
after. Then rebuild every state that the flushes allow a disk to hold: every
prefix of the writes, each write cut into sectors (--split), and random subsets
(--subsets) of the writes of each epoch between two flushes, on top of all
earlier epochs. Mount each (which replays the journal or log), load both files
through the library, and classify each file:

  old            loads as before the save
  new            loads as the save left it
  torn-detected  does not load: the library loads nothing from it, logs it,
                 and keeps a .broken copy on its next save
  torn-silent    loads, but as neither the old nor the new records: the fault
  missing        the file is gone where it existed before the save

A state in which the file system itself does not mount is counted apart.
The run fails (exit 1) when any state is torn-silent or missing, when the save
did not return true, or when the last state (every write made) is not new:
the save returned true, so the new text must stand. Exit 77: the machine
cannot run it (not root, no FUSE, no loop devices, no mkfs tools).

Everything lives in a temporary directory; the loop devices, mounts and the
FUSE server that a run makes are undone on every way out.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
BUTTON_FILE = "ButtonGroupWidget.json"
NAV_FILE = "NavigationWidget.json"
FILES = (BUTTON_FILE, NAV_FILE)

# The smallest image each file system accepts (XFS refuses less than 300 MiB,
# btrfs less than about 110 MiB), with room for the large button file.
FILE_SYSTEMS = {
    "ext4": {
        "size": 64 << 20,
        # Inode tables and journal initialised now, so that no background
        # thread writes during the recording.
        "mkfs": ["mkfs.ext4", "-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0"],
        "mount": [],
    },
    "xfs": {
        "size": 300 << 20,
        "mkfs": ["mkfs.xfs", "-q", "-f", "-K"],
        # Every state has the recorded file system's UUID.
        "mount": ["-o", "nouuid"],
    },
    "btrfs": {
        "size": 128 << 20,
        "mkfs": ["mkfs.btrfs", "-q", "-f", "-K"],
        "mount": [],
    },
}

STRATEGIES = {
    # Each file alone in the directory, owned by the saver: replaced whole.
    "atomic": "replaced by a new file",
    # A second hard link to each file keeps it the same file: written in place.
    "inplace": "written in place (a second hard link)",
    # The button file does not exist yet: the save creates it.
    "create": "button file created, navigation file replaced",
    # A setgid directory the group may write, group-writable files of
    # another member: the saver is in the group but owns neither file.
    "shared": "saved by a group member who owns neither file",
}

# The users of the shared layout: the files' owner and the saver, both in
# the group, by number only (no account needed).
SHARED_OWNER, SHARED_SAVER, SHARED_GROUP = 64201, 64202, 64200

LOG_WRITE, LOG_FLUSH, LOG_ZERO, LOG_START, LOG_END = 1, 2, 3, 4, 5


def host_env(host):
    """The host's environment. A torn state may hold a member twice, and Qt's
    JSON parser leaks the object it replaces: under a sanitized build, that
    leak is Qt's, and not what this replay judges."""
    env = dict(os.environ)
    env["LD_LIBRARY_PATH"] = ":".join(
        filter(None, [os.path.dirname(host), env.get("LD_LIBRARY_PATH")]))
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    return env


def copy_host(host, root):
    """Copies the host program and the libraries it loads from outside the
    system's directories into root/host, readable by every user; the
    environment of host_env() makes the copy load the copied libraries."""
    target = os.path.join(root, "host")
    os.makedirs(target)
    os.chmod(target, 0o755)
    listed = subprocess.run(["ldd", host], check=True, stdout=subprocess.PIPE,
                            universal_newlines=True).stdout
    for line in listed.splitlines():
        parts = line.split("=>")
        if len(parts) != 2 or not parts[1].strip().startswith("/"):
            continue
        library = parts[1].split("(")[0].strip()
        if library.startswith(("/lib/", "/lib64/", "/usr/")):
            continue
        copied = os.path.join(target, parts[0].strip())
        shutil.copy(library, copied)
        os.chmod(copied, 0o755)
    copied_host = os.path.join(target, os.path.basename(host))
    shutil.copy(host, copied_host)
    os.chmod(copied_host, 0o755)
    return copied_host


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def skip_reason(file_systems):
    if os.geteuid() != 0:
        return "not root: loop devices and mounts need root"
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    if not os.path.exists("/dev/loop-control"):
        return "no loop devices (/dev/loop-control)"
    for tool in ("losetup", "mount", "umount", "fusermount3", "setpriv"):
        if shutil.which(tool) is None:
            return f"{tool} is not installed"
    usable = [fs for fs in file_systems if not fs_missing(fs)]
    if not usable:
        return "; ".join(f"{fs}: {fs_missing(fs)}" for fs in file_systems)
    return None


def fs_missing(fs):
    if shutil.which(FILE_SYSTEMS[fs]["mkfs"][0]) is None:
        return f"{FILE_SYSTEMS[fs]['mkfs'][0]} is not installed"
    try:
        known = open("/proc/filesystems").read().split()
    except OSError:
        return None
    if fs not in known:
        # A module may still load at mount time.
        if subprocess.run(["modprobe", "-q", fs]).returncode != 0:
            return f"the kernel has no {fs}"
    return None


class Cleanup:
    """Undoes, in reverse order, what a run set up, whatever way it ends."""

    def __init__(self):
        self.steps = []
        self.lock = threading.Lock()

    def push(self, step):
        with self.lock:
            self.steps.append(step)
        return step

    def pop(self, step):
        with self.lock:
            self.steps.remove(step)
        step()

    def all(self):
        while self.steps:
            step = self.steps.pop()
            try:
                step()
            except Exception as error:  # keep undoing the rest
                print(f"cleanup: {error}", file=sys.stderr)


def attach_loop(path, cleanup):
    dev = run(["losetup", "--find", "--show", "--direct-io=off", path]).stdout.decode().strip()

    def detach():
        subprocess.run(["losetup", "-d", dev], stderr=subprocess.DEVNULL)

    return dev, cleanup.push(detach)


def mount(dev, where, options, cleanup):
    run(["mount"] + options + [dev, where])

    def unmount():
        for _ in range(50):
            if subprocess.run(["umount", where], stderr=subprocess.DEVNULL).returncode == 0:
                return
            time.sleep(0.1)
        subprocess.run(["umount", "-l", where], stderr=subprocess.DEVNULL)

    return cleanup.push(unmount)


def read_log(path):
    """The log as (kind, offset, length, data offset in the log) records."""
    records = []
    with open(path, "rb") as f:
        data = f.read()
    pos = 0
    while pos + 16 <= len(data):
        kind, length, offset = struct.unpack_from("<IIQ", data, pos)
        pos += 16
        records.append((kind, offset, length, pos))
        if kind == LOG_WRITE:
            pos += length
    return data, records


def apply(fd, data, record):
    kind, offset, length, at = record
    if kind == LOG_WRITE:
        os.pwrite(fd, memoryview(data)[at : at + length], offset)
    elif kind == LOG_ZERO:
        zeros = bytes(min(length, 1 << 20))
        done = 0
        while done < length:
            n = min(len(zeros), length - done)
            os.pwrite(fd, zeros[:n], offset + done)
            done += n


def sparse_copy(src, dst, size):
    """Copies only the extents that hold data: the images are mostly holes."""
    with open(src, "rb") as s, open(dst, "wb") as d:
        d.truncate(size)
        sfd, dfd = s.fileno(), d.fileno()
        pos = 0
        while pos < size:
            try:
                start = os.lseek(sfd, pos, os.SEEK_DATA)
            except OSError:
                break
            end = os.lseek(sfd, start, os.SEEK_HOLE)
            todo = end - start
            off = start
            while todo > 0:
                n = os.copy_file_range(sfd, dfd, todo, off, off)
                if n <= 0:
                    break
                off += n
                todo -= n
            pos = end


def make_base(data, records, size, path):
    """The disk before the save: every record before the start mark, kept as
    a sparse file with its all-zero blocks left as holes."""
    image = bytearray(size)
    for kind, offset, length, at in records:
        if kind == LOG_WRITE:
            image[offset : offset + length] = data[at : at + length]
        elif kind == LOG_ZERO:
            image[offset : offset + length] = bytes(length)
    block = 1 << 16
    zero = bytes(block)
    with open(path, "wb") as f:
        f.truncate(size)
        view = memoryview(image)
        for off in range(0, size, block):
            chunk = view[off : off + block]
            if chunk != zero:
                os.pwrite(f.fileno(), chunk, off)
    return image


def split_writes(window, piece):
    """Each write cut into pieces of at most piece bytes, so that a power
    cut may also fall inside one request: a disk makes a request durable
    sector by sector, not as a whole."""
    if not piece:
        return window
    out = []
    for kind, offset, length, at in window:
        if kind != LOG_WRITE or length <= piece:
            out.append((kind, offset, length, at))
            continue
        for done in range(0, length, piece):
            out.append((kind, offset + done, min(piece, length - done), at + done))
    return out


def crash_states(window, data, image, subsets, max_prefixes, rng):
    """The sets of window records a disk may hold after the power cut, as
    lists of indices in log order. Every write before a flush is durable once
    the flush is logged; the writes since the last flush may each be there or
    not. A prefix that one more write leaves byte for byte as it was (a
    sector written with what it held) is the same state, mounted once; image
    is the disk before the window, and is changed."""
    writes = [i for i, r in enumerate(window) if r[0] in (LOG_WRITE, LOG_ZERO)]
    states = {(): "prefix"}
    for k, i in enumerate(writes):
        kind, offset, length, at = window[i]
        new = data[at : at + length] if kind == LOG_WRITE else bytes(length)
        if image[offset : offset + length] != new:
            image[offset : offset + length] = new
            states[tuple(writes[: k + 1])] = "prefix"
    states[tuple(writes)] = "prefix"
    if max_prefixes and len(states) > max_prefixes:
        # An even sample, the first and the last state always among it.
        keys = list(states)
        step = (len(keys) - 1) / (max_prefixes - 1)
        states = {keys[round(j * step)]: "prefix" for j in range(max_prefixes)}
    if subsets:
        epochs, current = [], []
        for i, r in enumerate(window):
            if r[0] == LOG_FLUSH:
                if current:
                    epochs.append(current)
                current = []
            elif r[0] in (LOG_WRITE, LOG_ZERO):
                current.append(i)
        if current:
            epochs.append(current)
        before = []
        for epoch in epochs:
            if len(epoch) <= 16 and (1 << len(epoch)) <= subsets:
                choices = [
                    [w for b, w in enumerate(epoch) if mask >> b & 1]
                    for mask in range(1 << len(epoch))
                ]
            else:
                choices = [
                    [w for w in epoch if rng.random() < 0.5] for _ in range(subsets)
                ]
            for chosen in choices:
                states.setdefault(tuple(before + chosen), "subset")
            before += epoch
    return list(states.items())


def digest(lines):
    return hashlib.sha256("\n".join(lines).encode()).hexdigest()


def load(host, top):
    """What a host loads from top/data/model: per file, whether it loaded, a
    digest of its records, and whether the file is there at all."""
    out = subprocess.run([host, top, "load"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         timeout=60, env=host_env(host))
    if out.returncode != 0:
        raise RuntimeError(f"load host failed ({out.returncode}): "
                           f"{out.stderr.decode(errors='replace')}")
    lines = out.stdout.decode(errors="replace").splitlines()
    status = dict(line.split(" ", 1) for line in lines[:2])
    result = {}
    for name, key, prefix in ((BUTTON_FILE, "button-file", "B "), (NAV_FILE, "nav-file", "N ")):
        result[name] = {
            "present": os.path.lexists(os.path.join(top, "data", "model", name)),
            "loaded": status.get(key) == "loaded",
            "digest": digest([l for l in lines[2:] if l.startswith(prefix)]),
            "records": [l for l in lines[2:] if l.startswith(prefix)],
        }
    return result


def classify(state, old, new):
    if not state["present"]:
        return "old" if not old["present"] else "missing"
    if not state["loaded"]:
        return "torn-detected"
    if old["present"] and old["loaded"] and state["digest"] == old["digest"]:
        return "old"
    if state["digest"] == new["digest"]:
        return "new"
    return "torn-silent"


def mix(state, old, new):
    """How a torn state's records relate to the old and the new ones."""
    if not state.get("records"):
        return ""
    loaded = set(state["records"])
    before, after = set(old["records"]), set(new["records"])
    return (f": {len(loaded)} records, {len(loaded & before)} old, {len(loaded & after)} new, "
            f"{len(loaded - before - after)} neither; {len(after - loaded)} of the new missing")


def write_big_button_file(path, count):
    """A button file of many buttons (count 30,000 is about 4.5 MB)."""
    buttons = {}
    for i in range(count):
        buttons[f"m_button{i:06d}"] = {
            "data": ",".join(str((i + j) % 10) for j in range(12)),
            "icon": f":/icons/button-{i % 97}.png",
            "name": f"Button {i} of the large fixture",
            "opt": 1 + i % 3,
            "used": i % 2,
            "web": 1,
            "webData": f"https://intranet.example.com/buttons/{i}",
        }
    buttons["separator"] = ":/icons/separator.png"
    with open(path, "w") as f:
        json.dump(buttons, f, indent=4, ensure_ascii=False, sort_keys=True)


def prepare_fixture(top, strategy, samples, big):
    model = os.path.join(top, "data", "model")
    os.makedirs(model)
    os.makedirs(os.path.join(top, "a", "b"))
    shutil.copyfile(os.path.join(samples, NAV_FILE), os.path.join(model, NAV_FILE))
    if strategy != "create":
        if big:
            write_big_button_file(os.path.join(model, BUTTON_FILE), big)
        else:
            shutil.copyfile(os.path.join(samples, BUTTON_FILE), os.path.join(model, BUTTON_FILE))
    if strategy == "inplace":
        links = os.path.join(top, "links")
        os.makedirs(links)
        for name in FILES:
            os.link(os.path.join(model, name), os.path.join(links, name))
    if strategy == "shared":
        os.chown(model, SHARED_OWNER, SHARED_GROUP)
        os.chmod(model, 0o2775)
        for name in FILES:
            os.chown(os.path.join(model, name), SHARED_OWNER, SHARED_GROUP)
            os.chmod(os.path.join(model, name), 0o664)


def saver(strategy):
    """The command prefix that runs the save as the layout's saver."""
    if strategy != "shared":
        return []
    return ["setpriv", f"--reuid={SHARED_SAVER}", f"--regid={SHARED_GROUP}", "--clear-groups"]


def record_save(args, fs, strategy, work, cleanup):
    """Runs the save on a logged device; returns the image size, the loads
    before and after, and the log."""
    layout = FILE_SYSTEMS[fs]
    image = os.path.join(work, "disk.img")
    with open(image, "wb") as f:
        f.truncate(layout["size"])
    fuse_dir = os.path.join(work, "fuse")
    mnt = os.path.join(work, "live")
    os.makedirs(fuse_dir)
    os.makedirs(mnt)
    log = os.path.join(work, "disk.log")
    server = subprocess.Popen([args.blocklog, image, log, fuse_dir],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def stop_server():
        subprocess.run(["fusermount3", "-u", fuse_dir], stderr=subprocess.DEVNULL)
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()

    server_step = cleanup.push(stop_server)
    disk = os.path.join(fuse_dir, "disk")
    for _ in range(100):
        if os.path.ismount(fuse_dir) and os.path.exists(disk):
            break
        if server.poll() is not None:
            raise RuntimeError(f"blocklog ended: {server.stderr.read().decode()}")
        time.sleep(0.05)
    else:
        raise RuntimeError("blocklog did not mount")
    dev, loop_step = attach_loop(disk, cleanup)
    run(layout["mkfs"] + [dev])
    mount_step = mount(dev, mnt, layout["mount"], cleanup)
    prepare_fixture(mnt, strategy, args.samples, args.big)
    os.sync()
    run(["sync", "-f", mnt])
    old = load(args.host, mnt)
    old_bytes = {n: read_bytes(os.path.join(mnt, "data", "model", n)) for n in FILES}
    os.sync()
    server.send_signal(signal.SIGUSR1)
    save = subprocess.run(saver(strategy) + [args.host, mnt, "save", "both"], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120, env=host_env(args.host))
    # The power cut: nothing the disk is told from here on counts.
    server.send_signal(signal.SIGUSR2)
    saved = save.returncode == 0 and b"saved true" in save.stdout
    new = load(args.host, mnt)
    new_bytes = {n: read_bytes(os.path.join(mnt, "data", "model", n)) for n in FILES}
    cleanup.pop(mount_step)
    cleanup.pop(loop_step)
    cleanup.pop(server_step)
    return {
        "size": layout["size"], "log": log, "old": old, "new": new, "saved": saved,
        "save_output": save.stdout.decode(errors="replace") + save.stderr.decode(errors="replace"),
        "changed": {n: old_bytes[n] != new_bytes[n] for n in FILES},
    }


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def replay_state(args, fs, work, base, size, data, window, chosen, index, cleanup):
    """Builds one crash state, mounts it, loads it."""
    image = os.path.join(work, f"state-{index}.img")
    mnt = os.path.join(work, f"state-{index}")
    os.makedirs(mnt)
    try:
        sparse_copy(base, image, size)
        fd = os.open(image, os.O_WRONLY)
        try:
            for i in chosen:
                apply(fd, data, window[i])
        finally:
            os.close(fd)
        dev, loop_step = attach_loop(image, cleanup)
        try:
            try:
                mount_step = mount(dev, mnt, FILE_SYSTEMS[fs]["mount"], cleanup)
            except subprocess.CalledProcessError as error:
                return {"unmountable": error.stderr.decode(errors="replace").strip()}
            try:
                return load(args.host, mnt)
            finally:
                cleanup.pop(mount_step)
        finally:
            cleanup.pop(loop_step)
    finally:
        os.rmdir(mnt)
        if os.path.exists(image):
            os.unlink(image)


def run_case(args, fs, strategy, root, cleanup):
    work = tempfile.mkdtemp(prefix=f"{fs}-{strategy}-", dir=root)
    os.chmod(work, 0o711)
    rec = record_save(args, fs, strategy, work, cleanup)
    data, records = read_log(rec["log"])
    kinds = [r[0] for r in records]
    start = kinds.index(LOG_START) if LOG_START in kinds else len(records)
    end = kinds.index(LOG_END) if LOG_END in kinds else len(records)
    base = os.path.join(work, "base.img")
    image = make_base(data, records[:start], rec["size"], base)
    window = split_writes(records[start + 1 : end], args.split)
    rng = random.Random(f"{fs}-{strategy}")
    states = crash_states(window, data, image, args.subsets, args.max_prefixes, rng)
    del image
    writes = sum(1 for r in window if r[0] in (LOG_WRITE, LOG_ZERO))
    flushes = sum(1 for r in window if r[0] == LOG_FLUSH)

    results = [None] * len(states)
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs)
    try:
        futures = {
            pool.submit(replay_state, args, fs, work, base, rec["size"], data, window,
                        list(chosen), i, cleanup): i
            for i, (chosen, _) in enumerate(states)
        }
        for future in concurrent.futures.as_completed(futures):
            results[futures[future]] = future.result()
    finally:
        # On a failure or a signal the states not begun are dropped; those
        # being mounted finish, so that their devices can be let go.
        pool.shutdown(wait=True, cancel_futures=True)

    counts = {n: {} for n in FILES}
    unmountable = 0
    examples = []
    for (chosen, how), result in zip(states, results):
        if "unmountable" in result:
            unmountable += 1
            continue
        for n in FILES:
            verdict = classify(result[n], rec["old"][n], rec["new"][n])
            counts[n][verdict] = counts[n].get(verdict, 0) + 1
            if verdict in ("torn-silent", "missing") and len(examples) < 5:
                examples.append(f"{n}: {verdict} after {len(chosen)} of {writes} writes ({how})"
                                + mix(result[n], rec["old"][n], rec["new"][n]))
    full = tuple(i for i, r in enumerate(window) if r[0] in (LOG_WRITE, LOG_ZERO))
    last = results[[s[0] for s in states].index(full)]
    last_new = "unmountable" not in last and all(
        classify(last[n], rec["old"][n], rec["new"][n]) == "new" for n in FILES)
    shutil.rmtree(work, ignore_errors=True)
    return {
        "fs": fs, "strategy": strategy, "writes": writes, "flushes": flushes,
        "states": len(states), "unmountable": unmountable, "counts": counts,
        "saved": rec["saved"], "save_output": rec["save_output"], "last_new": last_new,
        "examples": examples,
    }


def faults(case):
    found = []
    if not case["saved"]:
        found.append("the save did not return true: " + case["save_output"].strip())
    if not case["last_new"]:
        found.append("the state with every write made does not load as new")
    for n in FILES:
        for verdict in ("torn-silent", "missing"):
            if case["counts"][n].get(verdict):
                found.append(f"{n}: {case['counts'][n][verdict]} states {verdict}")
    return found


def table(cases):
    header = ("| file system | strategy | file | writes / flushes | states | old | new "
              "| torn-detected | torn-silent | missing | does not mount |")
    lines = [header, "|" + "---|" * 11]
    for c in cases:
        for n in FILES:
            k = c["counts"][n]
            lines.append(
                f"| {c['fs']} | {c['strategy']} | {n} | {c['writes']} / {c['flushes']} "
                f"| {c['states']} | {k.get('old', 0)} | {k.get('new', 0)} "
                f"| {k.get('torn-detected', 0)} | {k.get('torn-silent', 0)} "
                f"| {k.get('missing', 0)} | {c['unmountable']} |")
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--blocklog", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--samples", default=os.path.join(here, "..", "..", "examples",
                                                          "sample-config"))
    parser.add_argument("--fs", default="ext4,xfs,btrfs")
    parser.add_argument("--strategies", default=",".join(STRATEGIES))
    parser.add_argument("--big", type=int, default=0, metavar="BUTTONS",
                        help="a generated button file of this many buttons (30000: 4.5 MB)")
    parser.add_argument("--subsets", type=int, default=16, metavar="N",
                        help="also up to N subsets of each epoch's writes (0: prefixes only)")
    parser.add_argument("--max-prefixes", type=int, default=0, metavar="N",
                        help="mount an even sample of N of the prefix states (0: all)")
    parser.add_argument("--split", type=int, default=512, metavar="BYTES",
                        help="cut each write into pieces of BYTES (0: keep requests whole)")
    parser.add_argument("--timeout", type=int, default=480, metavar="SECONDS",
                        help="stop, and clean up, after this long")
    # Mounting waits on the kernel more than it computes: at least two at
    # once, one per core the run may use beyond that.
    parser.add_argument("--jobs", type=int,
                        default=min(8, max(2, len(os.sched_getaffinity(0)))))
    parser.add_argument("--json", help="write the results here")
    # Extra options from the environment, so that ctest runs the same test
    # with a larger fixture or more states.
    extra = os.environ.get("NAVCONFIG_POWERCUT_ARGS", "").split()
    args = parser.parse_args(sys.argv[1:] + extra)
    args.samples = os.path.abspath(args.samples)
    file_systems = [f for f in args.fs.split(",") if f]
    strategies = [s for s in args.strategies.split(",") if s]
    for s in strategies:
        if s not in STRATEGIES:
            parser.error(f"unknown strategy {s}")

    if not args.blocklog:
        print("skipped: built without libfuse3-dev, so there is no block logger")
        return SKIP
    reason = skip_reason(file_systems)
    if reason:
        print(f"skipped: {reason}")
        return SKIP

    # Images and logs in memory where there is a tmpfs: the replay writes
    # and mounts hundreds of them.
    parent = "/dev/shm" if os.path.isdir("/dev/shm") else None
    root = tempfile.mkdtemp(prefix="navconfig-powercut-", dir=parent)
    # The shared layout's saver is not root: it must reach the mount.
    os.chmod(root, 0o711)
    # ... and the host, which a private clone's build tree keeps from it: a
    # copy of the program and of the libraries it loads from that tree.
    args.host = copy_host(args.host, root)
    cleanup = Cleanup()
    cases = []
    stopped = []

    def on_signal(sig, frame):
        stopped.append(sig)
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, on_signal)
    # Stopping on its own, before ctest's timeout kills it outright, leaves
    # no device or mount behind.
    signal.signal(signal.SIGALRM, on_signal)
    signal.alarm(args.timeout)
    began = time.monotonic()
    try:
        for fs in file_systems:
            missing = fs_missing(fs)
            if missing:
                print(f"{fs}: skipped: {missing}")
                continue
            for strategy in strategies:
                t = time.monotonic()
                case = run_case(args, fs, strategy, root, cleanup)
                case["seconds"] = round(time.monotonic() - t, 1)
                cases.append(case)
                print(f"{fs} {strategy}: {case['writes']} writes, {case['flushes']} flushes, "
                      f"{case['states']} states ({case['unmountable']} do not mount), "
                      f"{case['seconds']} s", flush=True)
    finally:
        cleanup.all()
        shutil.rmtree(root, ignore_errors=True)
    print()
    print(table(cases))
    print(f"\n{round(time.monotonic() - began, 1)} s in all")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(cases, f, indent=2)
    failed = False
    for c in cases:
        for fault in faults(c):
            failed = True
            print(f"FAULT {c['fs']} {c['strategy']}: {fault}")
        if c["unmountable"]:
            print(f"WARNING {c['fs']} {c['strategy']}: {c['unmountable']} states do not mount")
        for example in c["examples"]:
            print(f"  e.g. {example}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
