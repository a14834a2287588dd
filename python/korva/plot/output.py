"""Where the figure goes: checked before anything is drawn, and written to a
temporary beside the target that replaces it only when complete.

The check is korva's own (output/output_guard.hpp in the programs): the
figure may not replace a file the tool reads (the table, the input file),
"the same file" meaning the same device and inode (hard and symbolic links
included) or, for a file not there yet, the same resolved path. A device or
FIFO (/dev/null, a pipe) is written in place; a symbolic link to a file stays
a link and the file it points to is replaced.
"""

import errno
import os
import signal

# Signals that end the process by default: while the temporary exists they
# remove it first (a Python handler runs between two steps of the program,
# so it cannot interrupt the rename itself). SIGINT is Python's
# KeyboardInterrupt already, SIGPIPE and SIGXFSZ are ignored by Python (a
# file-size limit is a write error).
_ENDING = [getattr(signal, name) for name in ("SIGTERM", "SIGHUP", "SIGQUIT", "SIGUSR1", "SIGUSR2", "SIGALRM",
                                              "SIGVTALRM", "SIGPROF", "SIGXCPU") if hasattr(signal, name)]


class Refused(Exception):
    """An output that cannot or must not be written; the text names it."""


def _identity(path):
    """What a path names: ('file', dev, ino) for an existing regular file,
    ('future', resolved path) where nothing is yet, None otherwise."""
    try:
        st = os.stat(path)
    except FileNotFoundError:
        return ("future", os.path.realpath(path))
    except OSError:
        return None
    if not os.path.isfile(path):
        return None
    return ("file", st.st_dev, st.st_ino)


def _in_place(path):
    return os.path.exists(path) and not os.path.isfile(path) and not os.path.isdir(path)


def check_output(out, role, reads):
    """Refused unless `out` can be written and is none of `reads`, a list of
    (role, path) of the files read."""
    def refuse(why):
        raise Refused(f"cannot write '{out}': {why}")

    if os.path.isdir(out):
        refuse("it is a directory")
    if _in_place(out):
        if not os.access(out, os.W_OK):
            refuse(os.strerror(errno.EACCES))
        return
    target = os.path.realpath(out) if os.path.islink(out) else out
    folder = os.path.dirname(target) or "."
    if not os.path.isdir(folder):
        refuse(f"directory '{folder}': {os.strerror(errno.ENOENT)}")
    if not os.access(folder, os.W_OK | os.X_OK):
        refuse(f"directory '{folder}' is not writable: {os.strerror(errno.EACCES)}")
    mine = _identity(out)
    for what, path in reads:
        if path and mine is not None and _identity(path) == mine:
            raise Refused(f"cannot write '{out}' ({role}): it is {what} '{path}'")


def write_replacing(path, write):
    """Calls write(file) on a temporary beside `path` (its real target when it
    is a link) and renames it over `path` once complete and closed; on any
    failure or ending signal the temporary is removed and `path` stays as it
    was. A device or FIFO is written in place."""
    if _in_place(path):
        with open(path, "wb") as f:
            write(f)
        return
    target = os.path.realpath(path) if os.path.islink(path) else path
    mode = os.stat(target).st_mode & 0o7777 if os.path.isfile(target) else None
    temporary = None
    for attempt in range(100):
        candidate = f"{target}.korva-tmp-{os.getpid()}-{attempt}"
        try:
            fd = os.open(candidate, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666)
        except FileExistsError:
            continue
        temporary = candidate
        break
    if temporary is None:
        raise OSError(errno.EEXIST, "cannot create a temporary file", target)

    def ending(sig, frame):
        raise _Ended(sig)

    earlier = {}
    for sig in _ENDING:
        if signal.getsignal(sig) is signal.SIG_DFL:
            earlier[sig] = signal.signal(sig, ending)
    try:
        with os.fdopen(fd, "wb") as f:
            if mode is not None:
                os.fchmod(f.fileno(), mode)
            write(f)
        os.replace(temporary, target)
        temporary = None
    except _Ended as e:
        _remove(temporary)
        for sig, handler in earlier.items():
            signal.signal(sig, handler)
        os.kill(os.getpid(), e.sig)  # ends the process the way the signal would have
        raise
    finally:
        _remove(temporary)
        for sig, handler in earlier.items():
            signal.signal(sig, handler)


class _Ended(BaseException):
    def __init__(self, sig):
        super().__init__(sig)
        self.sig = sig


def _remove(path):
    if path is not None:
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass
