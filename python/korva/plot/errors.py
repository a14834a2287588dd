"""The one failure the figures report: a file they cannot read."""


class UnreadableFile(Exception):
    """A table or input file that does not have the expected form.

    The text names the file, the line and what was found there; the command
    line prints it after "korva-plot: " and ends with exit status 2, as korva
    itself does for a failure of its reading layer. `text` passes on a
    message that already names them (the module's reader's).
    """

    def __init__(self, path, line, expected, found, text=None):
        if text is None:
            where = f"{path}, line {line}" if line else str(path)
            text = f"{where}: expected {expected}, found {found}"
        super().__init__(text)


def quote_found(text, shown=40):
    """The offending text as shown in a message: quoted, printable, cut short."""
    clean = "".join(c if " " <= c <= "~" else "?" for c in text[:shown])
    return "'" + clean + ("..." if len(text) > shown else "") + "'"
