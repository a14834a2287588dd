"""The one failure the plotting tool reports: a file it cannot read."""


class UnreadableFile(Exception):
    """A table or input file that does not have the expected form.

    The text names the file, the line and what was found there; the command
    line prints it after "korva-plot: " and ends with exit status 2, as korva
    itself does for a failure of its reading layer.
    """

    def __init__(self, path, line, expected, found):
        where = f"{path}, line {line}" if line else str(path)
        super().__init__(f"{where}: expected {expected}, found {found}")


def quote_found(text, shown=40):
    """The offending text as shown in a message: quoted, printable, cut short."""
    clean = "".join(c if " " <= c <= "~" else "?" for c in text[:shown])
    return "'" + clean + ("..." if len(text) > shown else "") + "'"
