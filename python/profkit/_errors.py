"""The exception of the profkit package.

The native module raises these (it imports this module when it translates a library
failure), so that they are plain Python classes with docstrings, pickled and documented
like any other.
"""


class Error(OSError):
    """A failure of the profkit library.

    ``str(error)`` says it in one line, naming the file; ``filename`` is the profile's path
    (None when the failure concerns no file); ``code`` is the profile engine's error code
    when the engine refused or failed (4354 no space, 4866 a read of the file failed, 5384 a
    write failed, ...), and 0 when the failure was found before the engine was asked or is
    not the engine's (no such file, a damaged file, a name too long, a profile opened for
    reading only).

    Encoding problems are not Errors: a name or a text that the profile's code page cannot
    hold raises UnicodeEncodeError, a value read back as text that is not in it
    UnicodeDecodeError (both UnicodeError, both ValueError).
    """

    code = 0
    filename = None

    def __init__(self, message, code=0, filename=None):
        super().__init__(message)
        self.code = code
        self.filename = filename

    def __str__(self):
        return self.args[0] if self.args else ""

    def __reduce__(self):
        return (type(self), (str(self), self.code, self.filename))


# Shown and pickled as profkit.Error, where users find it.
Error.__module__ = "profkit"
